#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

// Hands blocks of samples to `encode` on a thread of its own, so that rendering and
// encoding run on two cores. A few blocks wait at most: memory stays the same whatever
// the text's length. An exception `encode` throws ends the encoding and is thrown again
// by the next Write() or by Finish().
class EncodeThread {
  public:
    explicit EncodeThread(std::function<void(std::span<const float>)> encode);
    // Stops the thread, dropping what waits, unless Finish() was called.
    ~EncodeThread();
    EncodeThread(const EncodeThread&) = delete;
    EncodeThread& operator=(const EncodeThread&) = delete;

    // Queues a copy of `samples`, waiting while the queue is full.
    void Write(std::span<const float> samples);
    // Waits until every block is encoded.
    void Finish();

  private:
    void Run();
    void RethrowFailure();

    std::function<void(std::span<const float>)> encode_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> queue_;
    bool ending_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};
