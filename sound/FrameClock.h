#pragma once

#include "platform/Clock.h"

#include <cstdint>

// Maps steady time to frames of the output stream. Used on the audio thread only.
class FrameClock {
  public:
    virtual ~FrameClock() = default;
    // Called as the stream asks, at `now`, for `frames` frames starting at frame `first`.
    virtual void PeriodStart(std::int64_t first, int frames, Clock::TimePoint now) = 0;
    // The frame of the stream that plays at time `t`, possibly fractional.
    virtual double FrameAt(Clock::TimePoint t) const = 0;
};

// Tracks the stream's frame clock against the steady clock, rate and offset, with a
// second-order delay-locked loop: jitter in when the stream asks for frames is
// smoothed away, and a device clock a little fast or slow is followed without jumps.
// The mixer asks it only where a schedule starts; lengths within a schedule do not
// depend on it.
class DllFrameClock : public FrameClock {
  public:
    // `rate`: the stream's nominal frames per second. The loop starts wide, to lock on
    // within a fraction of a second, and narrows to `bandwidth` Hz to smooth jitter.
    explicit DllFrameClock(int rate, double bandwidth = 0.05);
    void PeriodStart(std::int64_t first, int frames, Clock::TimePoint now) override;
    double FrameAt(Clock::TimePoint t) const override;

  private:
    void Reset(double now, int frames);
    void SetBandwidth(double hertz);

    int rate_;
    double bandwidth_;
    bool started_ = false;
    std::int64_t periodFirst_ = 0;
    int periodFrames_ = 0;
    double t0_ = 0; // filtered time of the period's first frame, in seconds
    double t1_ = 0; // predicted time of the next period's first frame
    double e2_ = 0; // filtered period length
    double b_ = 0;
    double c_ = 0;
    double startBandwidth_ = 0;
    int periodsSinceReset_ = 0;
};

// Frame n plays exactly at origin + n / rate: for rendering offline and for tests
// whose clock is a fake one.
class ExactFrameClock : public FrameClock {
  public:
    ExactFrameClock(int rate, Clock::TimePoint origin) : rate_(rate), origin_(origin) {}
    void PeriodStart(std::int64_t, int, Clock::TimePoint) override {}
    double FrameAt(Clock::TimePoint t) const override {
        return std::chrono::duration<double>(t - origin_).count() * rate_;
    }

  private:
    int rate_;
    Clock::TimePoint origin_;
};
