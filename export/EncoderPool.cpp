/*
 * Keeps a fixed set of threads that take tasks from one shared queue, oldest first, and run them
 * outside the lock. Writers only count themselves, and Share divides the threads by that count, so
 * a file's share changes as others start and end.
 */
#include "EncoderPool.h"

#include <algorithm>

EncoderPool::EncoderPool(unsigned threads) : count_(std::max(threads, 1u)) {
    for (unsigned i = 0; i < count_; ++i)
        threads_.emplace_back(&EncoderPool::Run, this);
}

EncoderPool::~EncoderPool() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        // A dropped task's future reports a broken promise instead of a result.
        tasks_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void EncoderPool::Queue(std::packaged_task<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    queued_.notify_one();
}

void EncoderPool::Run() {
    // An interrupting signal is taken on the main thread, which removes the files.
    LeaveEndingSignalsToOtherThreads();
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return !tasks_.empty() || ending_; });
        // Tested before the queue, so a thread stops after its current task.
        if (ending_)
            return;
        std::packaged_task<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task(); // what it throws goes to its future
        lock.lock();
    }
}

EncoderPool::Writer::Writer(EncoderPool& pool) : pool_(pool) {
    ++pool_.writers_;
}

EncoderPool::Writer::~Writer() {
    --pool_.writers_;
}

unsigned EncoderPool::Writer::Share() const {
    const unsigned writers = std::max(pool_.writers_.load(), 1u);
    // Rounded up so that the shares cover every thread: 8 threads and 3 writers give 3 each.
    return (pool_.count_ + writers - 1) / writers;
}
