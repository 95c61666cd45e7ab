/*
 * Runs the encoder on one worker thread fed by a bounded queue. Write adds blocks at the back and
 * Run takes them from the front, encoding without the lock so that both sides can work at once.
 * The mutex guards the queue, the ending flag and the failure, and one condition variable
 * announces changes to both sides.
 */
#include "EncodeThread.h"

#include "RemoveOnSignal.h"

namespace {

// Blocks that may wait: enough to ride out an encoder's uneven pace.
constexpr size_t QueuedBlocks = 16;

} // namespace

// The thread member is declared last, so the members Run uses exist before it starts.
EncodeThread::EncodeThread(std::function<void(std::span<const float>)> encode)
    : encode_(std::move(encode)), thread_(&EncodeThread::Run, this) {}

EncodeThread::~EncodeThread() {
    {
        const std::lock_guard lock(mutex_);
        if (!ending_)
            queue_.clear();
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void EncodeThread::Write(std::span<const float> samples) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < QueuedBlocks || failure_; });
    // Checked before queueing, as after a failure no worker is left to take the block.
    RethrowFailure();
    queue_.emplace_back(samples.begin(), samples.end());
    lock.unlock();
    changed_.notify_all();
}

void EncodeThread::Finish() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Needs no lock: the join has ended the one thread that sets the failure.
    RethrowFailure();
}

void EncodeThread::Run() {
    // An interrupting signal is taken on the main thread, which removes the file.
    LeaveEndingSignalsToOtherThreads();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
        // Empty here means ending, so blocks still waiting at Finish are encoded before the thread
        // returns.
        if (queue_.empty())
            return;
        std::vector<float> block = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();
        try {
            encode_(block);
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            queue_.clear();
            changed_.notify_all();
            return;
        }
        lock.lock();
    }
}

void EncodeThread::RethrowFailure() {
    if (failure_)
        std::rethrow_exception(failure_);
}
