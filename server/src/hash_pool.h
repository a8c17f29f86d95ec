#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillbay {

// Threads of their own for password hashing, so a burst of sign-ins never
// holds the threads that answer everything else. The queue is bounded: a job
// that does not fit is refused at once instead of waiting.
class HashPool {
 public:
  HashPool(std::size_t threads, std::size_t queue_limit);
  ~HashPool();  // jobs still queued are dropped; running ones finish
  HashPool(const HashPool &) = delete;
  HashPool &operator=(const HashPool &) = delete;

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
