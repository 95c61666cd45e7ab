#pragma once

#include "sound/SoundBuffer.h"

#include <memory>
#include <string>
#include <vector>

// A sound buffer that records every request it gets, with the time it carried, and
// whose output is as far behind as a test says.
class RecordingSoundBuffer : public SoundBuffer {
  public:
    struct Request {
        std::string what; // "play", "stop" or "cancel"
        std::optional<ScheduledTime> at;
        std::optional<Clock::Duration> length;
        std::uint32_t frequency = 0;
        Clock::TimePoint sentAt = AppClock().Now();
    };

    bool Play(std::uint32_t, std::optional<ScheduledTime> at,
              std::optional<Clock::Duration> length) override {
        requests.push_back({"play", at, length, frequency});
        return true;
    }
    bool Stop() override {
        requests.push_back({"stop", std::nullopt, std::nullopt, frequency});
        return true;
    }
    bool CancelFrom(const ScheduledTime& from) override {
        requests.push_back({"cancel", from, std::nullopt, frequency});
        return true;
    }
    Clock::TimePoint HeardAt(const ScheduledTime& at) const override { return at.at + latency; }
    std::shared_ptr<SoundBuffer> Duplicate() override {
        return std::make_shared<RecordingSoundBuffer>();
    }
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
    // How long after its time a moment of a schedule is heard.
    Clock::Duration latency{};
};
