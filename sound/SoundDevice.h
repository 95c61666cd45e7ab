#pragma once

#include "FrameClock.h"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Mixer;
class ServerLatency;
struct SDL_AudioSpec;

// What the output stream carries.
struct StreamFormat {
    int rate = 0; // frames per second
    int channels = 0;
    bool floatSamples = false; // 32-bit floats, otherwise 16-bit integers
};

// The process's sound device: the mixer feeding one SDL audio output stream (float
// or 16-bit, stereo, at the device's preferred rate). The stream closes itself after a
// few idle seconds, so an idle program never wakes the processor, and the next request
// opens it again; the mixer counts the closed time as silence, so schedules stay in
// step with time.
class SoundDevice {
  public:
    // Makes the frame clock for an output of `rate` frames per second.
    using FrameClockFactory = std::function<std::unique_ptr<FrameClock>(int rate)>;

    // How the device is opened; the defaults are the program's.
    struct Options {
        // Without a factory the stream clock is tracked against the steady clock.
        FrameClockFactory makeClock;
        // How long the stream runs with nothing to play before it is closed.
        std::chrono::milliseconds idleClose{3000};
    };

    // Opens the default output; nullptr when SDL finds no usable output, with SDL's
    // reason in `reason`.
    static std::unique_ptr<SoundDevice> Open(const Options& options, std::string& reason);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    Mixer& GetMixer() { return *mixer_; }
    StreamFormat Format() const;
    // Whether the output stream is open at this moment.
    bool StreamOpen() const { return stream_ != 0; }
    // Closes the stream for good: the sound stops at once and later requests fail.
    void Close();

  private:
    explicit SoundDevice(const Options& options);
    static void Callback(void* self, std::uint8_t* stream, int bytes);
    bool OpenStream(const SDL_AudioSpec& wanted, int allowedChanges);
    // Gives the stream back to SDL while the device stays usable: the idle rule.
    void ReleaseStream();
    // Before each request: reopens a stream closed for idleness, restarts the idle timer
    // and tells the mixer the output's delay as it stands.
    bool Wake();
    void CloseIfIdle();

    Options options_;
    std::uint32_t stream_ = 0;                // the SDL audio device, or 0 while closed
    std::unique_ptr<SDL_AudioSpec> obtained_; // what the stream was opened with
    std::shared_ptr<Mixer> mixer_;
    // How far the sound server plays behind the stream, where a server says; otherwise
    // the stream's own buffer of a period is all the output's delay known.
    std::unique_ptr<ServerLatency> serverLatency_;
    Clock::Duration streamDelay_{};
    std::vector<float> scratch_;
    QTimer idleTimer_;
    bool closed_ = false;
    // Whether the current stream's audio thread has asked for real-time scheduling.
    std::atomic<bool> priorityRaised_{false};
    std::chrono::steady_clock::time_point streamClosedAt_;
};
