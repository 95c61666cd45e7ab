#pragma once

#include "sound/SoundBuffer.h"

#include <string>
#include <vector>

// A sound buffer that records every request it gets, with the time it carried.
class RecordingSoundBuffer : public SoundBuffer {
public:
    struct Request {
        std::string what; // "play" or "stop"
        std::optional<Clock::TimePoint> at;
        std::uint32_t frequency = 0;
    };

    bool Play(std::uint32_t, std::optional<Clock::TimePoint> at) override {
        requests.push_back({"play", at, frequency});
        return true;
    }
    void Stop(std::optional<Clock::TimePoint> at) override { requests.push_back({"stop", at, frequency}); }
    bool SetVolume(int hundredths) override {
        volume = hundredths;
        return true;
    }
    bool SetFrequency(std::uint32_t hertz) override {
        frequency = hertz;
        return true;
    }

    std::vector<Request> requests;
    std::uint32_t frequency = 0;
    int volume = -10000;
};
