#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Seconds on CLOCK_MONOTONIC, the one clock every figure of the benchmark is taken on.
double MonotonicNow();

// Reads what a sound server's pipe sink plays (16-bit stereo) from its FIFO as it
// arrives, on a thread of its own, and keeps the left channel with the arrival times.
//
// A pipe sink paced by the system clock writes each block at the moment its first
// frame is due to play, and never ahead of that: a frame's play time is its block's
// arrival time plus its place in the block. Blocks that arrive late (the reader or the
// server was held up) are placed by their frames' numbers from the blocks that follow.
// The pipe keeps its usual size, so that such a hold-up loses nothing.
class SinkCapture {
  public:
    SinkCapture(const std::string& fifo, int rate);
    ~SinkCapture();
    SinkCapture(const SinkCapture&) = delete;
    SinkCapture& operator=(const SinkCapture&) = delete;

    // What the sink plays now, as the frames arrive: when sound last arrived, and how
    // many tones have started (sound after at least 20 ms of silence).
    double LastSoundAt() const { return lastSoundAt_.load(); }
    int TonesStarted() const { return tonesStarted_.load(); }

    // The left channel from the frame that plays at `from` to the one at `to`, and the
    // number of that first frame.
    std::vector<float> Frames(double from, double to, long long& firstFrame) const;
    // When frame `frame` (fractional) played: where the typical block of the next second
    // places it. A steady sink writes each block when it is due, and the reader finds it a
    // little late; a sink that writes in bursts (a pipe sink behind a tunnel) writes some
    // blocks a block or two ahead. The median of their leads is the sink's own pace,
    // which is what its reported latency describes.
    double TimeOfFrame(double frame) const;

    int Rate() const { return rate_; }
    // The rig's own figures: the pipe's size, the usual frames per arrival, and how
    // late arrivals were against their frames' play times (the earliest, the 1st and the
    // 99th percentile, seconds; a negative lateness is a block written ahead); frames
    // lost (the sink drops what a full pipe cannot take).
    struct Figures {
        int pipeBytes = 0;
        long long typicalFrames = 0;
        double earliest = 0;
        double p1Late = 0;
        double p99Late = 0;
        double lostFrames = 0;
    };
    Figures RigFigures() const;

  private:
    struct Arrival {
        double at;
        long long firstFrame;
        long long frames;
    };
    void Read();
    long long FrameAt(double time) const;

    int fd_ = -1;
    int rate_;
    int pipeBytes_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<double> lastSoundAt_{0};
    std::atomic<int> tonesStarted_{0};
    mutable std::mutex mutex_;
    std::vector<float> left_;
    std::vector<Arrival> arrivals_;
    std::thread reader_;
};
