#pragma once

#include "RemoveOnSignal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

// The threads, one per core, that encode the stretches of every file an export writes.
// Parts written at once share them, so while the last parts end they still take every
// core.
class EncoderPool {
  public:
    // One file being encoded on the pool. The threads are shared evenly among the files
    // being written: each keeps its share of stretches waiting or running, and one more
    // while it hands one over, which bounds the sound held in memory however many parts
    // are written at once.
    class Writer {
      public:
        explicit Writer(EncoderPool& pool);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // The stretches this file keeps waiting or running before it waits for the
        // first to end, at least one.
        unsigned Share() const;

        // Runs `task` on one of the threads (on this one while the pool has none); its
        // result, or what it threw, through the future. `task` must not refer to the file, which
        // may end before it runs.
        template <typename Task> std::future<std::invoke_result_t<Task&>> Submit(Task task) {
            std::packaged_task<std::invoke_result_t<Task&>()> packaged(std::move(task));
            auto result = packaged.get_future();
            pool_.Queue(std::packaged_task<void()>(std::move(packaged)));
            return result;
        }

      private:
        EncoderPool& pool_;
    };

    // A pool of up to `threads` threads (at least one), started as stretches are queued.
    // Where the system gives fewer, the stretches share those it gave; where it gives
    // none, each runs on the thread that submits it.
    explicit EncoderPool(unsigned threads);
    // Drops the stretches not yet begun and waits for those running.
    ~EncoderPool();
    EncoderPool(const EncoderPool&) = delete;
    EncoderPool& operator=(const EncoderPool&) = delete;

  private:
    void Queue(std::packaged_task<void()> task);
    void Run();

    std::atomic<unsigned> count_; // the threads the pool has or may still start
    std::atomic<unsigned> writers_{0};
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::packaged_task<void()>> tasks_;
    size_t idle_ = 0; // threads waiting for a task
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

// Whether the task behind `result` has ended.
template <typename Result> bool HasEnded(const std::future<Result>& result) {
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
