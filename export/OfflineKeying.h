#pragma once

#include "engine/LetterKeying.h"
#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class Mixer;
class SoundBuffer;

// Keys a run offline: each tone is sent to the mixer with its time and length as the
// window sends it, and the mixer renders the mix as fast as the processor allows, block
// by block, to `sink`. Time is the run's own, starting at 0 with the first character;
// the mixer's exact frame clock makes every element and gap the nominal number of frames.
class OfflineKeying : public KeyingActions {
  public:
    // `mixer`: mono, no latency, with an ExactFrameClock whose origin is `origin`;
    // `tone`: the tone sample's buffer on it. `sink` receives every rendered block.
    OfflineKeying(Mixer& mixer, SoundBuffer& tone, Clock::TimePoint origin,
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

  private:
    void Sound(int pitch, Clock::Duration length);
    Clock::Duration TimeOf(std::int64_t frame) const;
    std::int64_t FrameAt(Clock::Duration time) const;
    void RenderUntil(std::int64_t frame);

    Mixer& mixer_;
    SoundBuffer& tone_;
    Clock::TimePoint origin_;
    std::function<void(std::span<const float>)> sink_;
    Clock::Duration elapsed_{};
    std::int64_t rendered_ = 0;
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
