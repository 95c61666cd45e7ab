#pragma once

#include "engine/LetterKeying.h"
#include "platform/Clock.h"
#include "sound/FrameClock.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class Mixer;
class SoundBuffer;

// The clock of a mixer that renders a run from the run's frame `first` on: the mixer's
// frame n is the run's frame `first` + n, which plays exactly at origin + (first + n) /
// rate.
class RunFrameClock : public FrameClock {
  public:
    RunFrameClock(int rate, Clock::TimePoint origin, std::int64_t first)
        : rate_(rate), origin_(origin), first_(first) {}
    void PeriodStart(std::int64_t, int, Clock::TimePoint) override {}
    double FrameAt(Clock::TimePoint t) const override;

  private:
    int rate_;
    Clock::TimePoint origin_;
    std::int64_t first_;
};

// Keys a run offline: each tone is sent to the mixer with its time and length as the
// window sends it, and the mixer renders the mix as fast as the processor allows, block
// by block, to `sink`. Time is the run's own, starting at 0 with the first character;
// the mixer's exact frame clock makes every element and gap the nominal number of frames.
// Each tone is placed by its own time alone, so a run rendered from a later frame on
// gives the same frames there as the whole run.
class OfflineKeying : public KeyingActions {
  public:
    // `mixer`: mono, no latency, with a RunFrameClock from `origin` and
    // FrameBefore(`elapsed`); `tone`: the tone sample's buffer on it. The run resumes at
    // time `elapsed` (0: its start), rendering from that frame. `sink` receives every
    // rendered block.
    OfflineKeying(Mixer& mixer, SoundBuffer& tone, Clock::TimePoint origin, Clock::Duration elapsed,
                  std::function<void(std::span<const float>)> sink);

    void DrawSymbol(int, Colour) override {}
    // Schedules the tone at the run's current time, at `pitch` Hz playback rate and full
    // volume, stopping by itself after `duration` ms; the run's time moves past it.
    void PlayTone(int pitch, int duration) override;
    // Moves the run's time on by `ms` (negative as 0).
    void Pause(int ms) override;
    // Sounds the tone at `pitch` Hz from frame `start` of the run to frame `end`, for
    // keying placed frame by frame; the run's time moves to `end`.
    void PlayToneBetween(int pitch, std::int64_t start, std::int64_t end);
    // Moves the run's time to frame `frame`.
    void MoveTo(std::int64_t frame);
    // Renders up to the run's current time, to the nearest frame: the end of the run
    // when it is over.
    void Finish();

    // Audio time rendered so far, in seconds.
    double RenderedSeconds() const;

    // The frames a run of `length` comes to at `rate` Hz, as Finish() renders them.
    static std::int64_t FramesOf(Clock::Duration length, int rate);
    // The last frame at or before `time`: a run resumed there renders from it, so that
    // a tone placed at `time` is not moved.
    static std::int64_t FrameBefore(Clock::Duration time, int rate);
    // The time of frame `frame`, to the nanosecond: the mixer rounds it back to the same
    // frame.
    static Clock::Duration TimeOf(std::int64_t frame, int rate);

  private:
    void Sound(int pitch, Clock::Duration length);
    std::int64_t FrameAt(Clock::Duration time) const;
    void RenderUntil(std::int64_t frame);

    Mixer& mixer_;
    SoundBuffer& tone_;
    Clock::TimePoint origin_;
    std::function<void(std::span<const float>)> sink_;
    Clock::Duration elapsed_{};
    std::int64_t rendered_ = 0;
    std::uint64_t schedule_ = 0;
    std::vector<float> block_;
};

// The length of a run, keyed without rendering: what an OfflineKeying's time comes to
// after the same calls.
class RunLength : public KeyingActions {
  public:
    void DrawSymbol(int, Colour) override {}
    void PlayTone(int, int duration) override { elapsed_ += Milliseconds(duration); }
    void Pause(int ms) override { elapsed_ += Milliseconds(ms); }
    Clock::Duration Elapsed() const { return elapsed_; }

  private:
    Clock::Duration elapsed_{};
};
