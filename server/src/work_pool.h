#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillbay {

// A few threads of their own with a bounded queue: a job that does not fit is
// refused at once instead of waiting. Password hashing has one, so a burst of
// sign-ins never holds the threads that answer everything else; the routes
// that wait on the database have another, so the network threads never wait.
class WorkPool {
 public:
  WorkPool(std::size_t threads, std::size_t queue_limit);
  ~WorkPool();  // jobs still queued are dropped; running ones finish
  WorkPool(const WorkPool &) = delete;
  WorkPool &operator=(const WorkPool &) = delete;

  // False when the queue is full or the pool is stopping.
  bool try_submit(std::function<void()> job);
  void stop();

 private:
  void work();

  std::size_t queue_limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quillbay
