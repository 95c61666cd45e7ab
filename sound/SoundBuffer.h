#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <memory>
#include <optional>

// A static buffer of sample memory on the sound device. A play may carry its time on
// a keying schedule, and its length: the device then places the start at the matching
// sample of its output and the stop exactly `length` later, so a tone's length never
// depends on when the window thread gets round to stopping it. Requests without a time
// take effect as soon as possible, after what the buffer already has scheduled.
// Every request reports false when the device cannot take it (its queue is full).
class SoundBuffer {
  public:
    virtual ~SoundBuffer() = default;

    // Plays once from the first sample at the set frequency; with a `length`, stops
    // by itself (with the stop's fade) after that much time. False when not started.
    virtual bool Play(std::uint32_t flags, std::optional<ScheduledTime> at,
                      std::optional<Clock::Duration> length) = 0;
    // Silences at once (with a short fade), rewinds to the first sample and cancels
    // what the buffer had scheduled.
    virtual bool Stop() = 0;
    // Cancels the plays of `from`'s schedule placed at or after `from`, with their stops
    // and the settings sent ahead of them, and leaves what sounds before it as it is.
    virtual bool CancelFrom(const ScheduledTime& from) = 0;
    // Volume in hundredths of a decibel, -10000 to 0; false when out of range.
    virtual bool SetVolume(int hundredthsOfDecibel) = 0;
    // Playback rate in Hz, 100 to 200,000, or 0 for the buffer's own rate; false (and
    // the rate kept) otherwise.
    virtual bool SetFrequency(std::uint32_t hertz) = 0;
    // When the moment `at` of one of this buffer's schedules reaches the output: a
    // picture that follows the sound shows that moment then.
    virtual Clock::TimePoint HeardAt(const ScheduledTime& at) const = 0;
    // A second buffer on the same samples with its own position, volume, rate and
    // schedule, so two sounds of one sample never cut each other; nullptr on failure.
    virtual std::shared_ptr<SoundBuffer> Duplicate() = 0;
};
