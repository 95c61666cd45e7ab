#pragma once

#include "FrameClock.h"
#include "StreamOutput.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_AudioSpec;

// The fallback output where no sound server answers (plain ALSA), and SDL's dummy and disk
// drivers in tests: an SDL audio stream (float or 16-bit, stereo, at the device's
// preferred rate) that pulls a short period at a time from the mixer. It cannot take back
// what it was given, so what it plays is settled as it is rendered.
class SdlOutput final : public StreamOutput {
  public:
    using FrameClockFactory = std::function<std::unique_ptr<FrameClock>(int rate)>;

    // Opens SDL's output: the driver SDL_AUDIODRIVER names, or else the first that works
    // of those that do not go through a sound server (`avoidServers`). nullptr with SDL's
    // reason when none does. Without a factory the stream clock is tracked against the
    // steady clock.
    static std::unique_ptr<SdlOutput> Open(const FrameClockFactory& makeClock, bool avoidServers,
                                           std::string& reason);
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    Mixer& GetMixer() override { return *mixer_; }
    StreamFormat Format() const override;
    bool StreamOpen() const override { return stream_ != 0; }
    bool OpenStream() override;
    void ReleaseStream() override;

  private:
    SdlOutput();
    static void Callback(void* self, std::uint8_t* stream, int bytes);
    bool OpenDevice(const SDL_AudioSpec& wanted, int allowedChanges);

    std::uint32_t stream_ = 0;                // the SDL audio device, or 0 while closed
    std::unique_ptr<SDL_AudioSpec> obtained_; // what the stream was opened with
    std::shared_ptr<Mixer> mixer_;
    std::vector<float> scratch_;
    // Whether the current stream's audio thread has asked for real-time scheduling.
    std::atomic<bool> priorityRaised_{false};
    std::chrono::steady_clock::time_point streamClosedAt_;
};
