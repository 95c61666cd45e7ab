#include "EncoderPool.h"

#include <algorithm>
#include <system_error>

EncoderPool::EncoderPool(unsigned threads) : count_(std::max(threads, 1u)) {
    threads_.reserve(count_);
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
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    // Threads start as the stretches come, so an export that shares none out starts none.
    if (tasks_.size() > idle_ && threads_.size() < count_) {
        try {
            threads_.emplace_back(&EncoderPool::Run, this);
        } catch (const std::system_error&) {
            // The system gives no more threads (a limit on processes): the stretches are
            // shared among those it gave, and without one each runs where it is queued.
            count_ = std::max(static_cast<unsigned>(threads_.size()), 1u);
        }
    }
    if (threads_.empty()) {
        std::packaged_task<void()> here = std::move(tasks_.back());
        tasks_.pop_back();
        lock.unlock();
        here(); // what it throws goes to its future
        return;
    }
    lock.unlock();
    queued_.notify_one();
}

void EncoderPool::Run() {
    // An interrupting signal is taken on the main thread, which removes the files.
    LeaveEndingSignalsToOtherThreads();
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        queued_.wait(lock, [this] { return !tasks_.empty() || ending_; });
        --idle_;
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
