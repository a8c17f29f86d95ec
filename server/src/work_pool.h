#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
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
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // A place in the queue held for a job not made yet, so a caller learns that
    // there is room before it does the work the job depends on. Given back
    // when dropped unused.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)) {}
        Slot& operator=(Slot&& other) noexcept;
        ~Slot();
        explicit operator bool() const { return pool_ != nullptr; }

    private:
        friend class WorkPool;
        explicit Slot(WorkPool* pool) : pool_(pool) {}
        WorkPool* pool_ = nullptr;
    };

    // False when the queue is full or the pool is stopping.
    bool try_submit(std::function<void()> job);
    // An empty slot when the queue is full or the pool is stopping.
    Slot try_reserve();
    // Queues the job in the place the slot (of this pool) holds; false when the
    // pool is stopping.
    bool submit(Slot slot, std::function<void()> job);
    void stop();

private:
    void work();
    void release();

    std::size_t queue_limit_;
    std::size_t reserved_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace quillbay
