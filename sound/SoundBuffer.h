#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <optional>

// A static buffer of sample memory on the sound device. Requests may carry the time
// the keying schedule gave them; the device then places them at the matching sample
// of its output. Requests without a time take effect as soon as possible.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;

    // Plays once from the first sample at the set frequency; true when it started.
    virtual bool Play(std::uint32_t flags, std::optional<Clock::TimePoint> at) = 0;
    // Silences (with a short fade) and rewinds to the first sample.
    virtual void Stop(std::optional<Clock::TimePoint> at) = 0;
    // Volume in hundredths of a decibel, -10000 to 0; false when out of range.
    virtual bool SetVolume(int hundredthsOfDecibel) = 0;
    // Playback rate in Hz, 100 to 200,000, or 0 for the buffer's own rate; false (and
    // the rate kept) otherwise.
    virtual bool SetFrequency(std::uint32_t hertz) = 0;
};
