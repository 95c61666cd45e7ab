// The encoding threads an export shares among its files. A program of its own: in one
// that starts processes, ThreadSanitizer stops seeing the main thread's locks.
#include "export/EncoderPool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// The encoding threads are shared evenly among the files being written, so parts written
// at once hold a bounded share of sound, and the last file left takes every thread.
TEST(EncoderPoolTest, SharesItsThreadsEvenlyAmongTheFilesBeingWritten) {
    EncoderPool pool(8);
    std::vector<std::unique_ptr<EncoderPool::Writer>> writers;
    const std::pair<size_t, unsigned> shares[] = {{1, 8}, {2, 4}, {3, 3}, {8, 1}, {10, 1}};
    for (const auto& [files, share] : shares) {
        while (writers.size() < files)
            writers.push_back(std::make_unique<EncoderPool::Writer>(pool));
        EXPECT_EQ(writers.front()->Share(), share) << files << " files";
    }
    writers.resize(1);
    EXPECT_EQ(writers.front()->Share(), 8u) << "the last file left";
}

// Tasks run at once, one on each thread, and what one throws reaches its writer.
TEST(EncoderPoolTest, RunsTasksAtOnceAndPassesOnWhatTheyThrow) {
    constexpr int Threads = 4;
    EncoderPool pool(Threads);
    EncoderPool::Writer writer(pool);
    // Each task waits until all have started: only tasks that run at once all see it.
    std::atomic<int> started{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::future<bool>> together;
    for (int i = 0; i < Threads; ++i)
        together.push_back(writer.Submit([&started, deadline] {
            ++started;
            while (started < Threads && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            return started == Threads;
        }));
    for (std::future<bool>& result : together)
        EXPECT_TRUE(result.get());
    std::future<int> failed =
        writer.Submit([]() -> int { throw std::runtime_error("the encoders' setups differ"); });
    EXPECT_THROW(failed.get(), std::runtime_error);
}
