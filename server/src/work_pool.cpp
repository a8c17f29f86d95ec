/*
 * Runs queued jobs on a fixed set of threads, with one mutex guarding the queue, the reserved
 * places and the stop flag. Jobs enter through try_submit(), or through try_reserve() followed by
 * submit(), and waiting jobs plus reserved places never exceed the limit. Each thread takes jobs
 * from the front until stop() raises the flag.
 */
#include "work_pool.h"

namespace quillbay {

WorkPool::WorkPool(std::size_t threads, std::size_t queue_limit) : queue_limit_(queue_limit) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkPool::~WorkPool() { stop(); }

void WorkPool::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // Joined without the lock, since a waking thread needs the mutex to see the flag.
    for (auto& thread : threads_) thread.join();
    threads_.clear();
}

bool WorkPool::try_submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() + reserved_ >= queue_limit_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

WorkPool::Slot WorkPool::try_reserve() {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() + reserved_ >= queue_limit_) return Slot();
    ++reserved_;
    return Slot(this);
}

bool WorkPool::submit(Slot slot, std::function<void()> job) {
    if (slot.pool_ != this) return false;
    // Emptied first, so the slot's destructor does not give the same place back twice.
    slot.pool_ = nullptr;
    {
        std::lock_guard lock(mutex_);
        --reserved_;
        if (stopping_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkPool::release() {
    std::lock_guard lock(mutex_);
    --reserved_;
}

WorkPool::Slot& WorkPool::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        if (pool_) pool_->release();
        pool_ = std::exchange(other.pool_, nullptr);
    }
    return *this;
}

WorkPool::Slot::~Slot() {
    if (pool_) pool_->release();
}

void WorkPool::work() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs unlocked, so other threads can queue and take jobs meanwhile.
        job();
    }
}

}  // namespace quillbay
