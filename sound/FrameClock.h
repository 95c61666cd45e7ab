#pragma once

#include "platform/Clock.h"

#include <array>
#include <cstddef>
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

// Where the frame heard is, from reports of a server that hands its sink whole quanta of
// the stream: at a quantum's start the sink takes the next quantum up to the read index,
// and plays it over the quantum, so a report's read index lies between none and a whole
// quantum ahead of the frame heard, as far ahead as the report came early in its cycle.
// Every report bounds the frame heard from above; run on at the nominal rate, the
// lowest bound of the last second is the report made nearest its quantum's end, and
// with reports that fall at different points of the cycle it is within a small part of
// a quantum of the frame heard. It needs no quantum's length, and a report that finds
// the stream further behind (it stalled) is taken at once.
class ReadIndexEnvelope {
  public:
    explicit ReadIndexEnvelope(int rate) : rate_(rate) {}
    // A report: at `t` the sink has taken the stream up to `frame`.
    void Add(Clock::TimePoint t, double frame);
    // Forgets every report: the stream does not play, or starts again.
    void Reset() { count_ = 0; }
    bool Empty() const { return count_ == 0; }
    // The frame heard at `t`, at or after the newest report; undefined while Empty.
    double FrameAt(Clock::TimePoint t) const;
    // How long a report bounds the frames heard after it.
    static constexpr std::chrono::milliseconds Window{1000};

  private:
    struct Report {
        Clock::TimePoint t;
        double frame;
    };
    int rate_;
    // The reports of the window, oldest first; when full, the oldest make room.
    std::array<Report, 64> reports_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};
