#pragma once

#include "FrameClock.h"
#include "StreamOutput.h"

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class Mixer;

// The process's sound device: the mixer and the output it feeds. The output is the sound
// server's (PulseAudio, or PipeWire through its PulseAudio interface) where one answers,
// SDL's otherwise, or the SDL driver SDL_AUDIODRIVER names when it names one of SDL's
// own. The stream closes itself after a few idle seconds, so an idle program never wakes
// the processor, and the next request opens it again; the mixer counts the closed time as
// silence, so schedules stay in step with time.
class SoundDevice {
  public:
    // Makes the frame clock for an SDL output of `rate` frames per second.
    using FrameClockFactory = std::function<std::unique_ptr<FrameClock>(int rate)>;

    // How the device is opened; the defaults are the program's.
    struct Options {
        // Without a factory SDL's stream clock is tracked against the steady clock.
        FrameClockFactory makeClock;
        // How long the stream runs with nothing to play before it is closed.
        std::chrono::milliseconds idleClose{3000};
    };

    // Opens the default output; nullptr when there is none, with the reason in `reason`.
    static std::unique_ptr<SoundDevice> Open(const Options& options, std::string& reason);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    Mixer& GetMixer() { return output_->GetMixer(); }
    StreamFormat Format() const { return output_->Format(); }
    // Whether the output stream is open at this moment.
    bool StreamOpen() const { return output_->StreamOpen(); }
    // Closes the stream for good: the sound stops at once and later requests fail.
    void Close();

  private:
    SoundDevice(const Options& options, std::unique_ptr<StreamOutput> output);
    // Before each request: reopens a stream closed for idleness and restarts the idle
    // timer.
    bool Wake();
    void CloseIfIdle();

    Options options_;
    std::unique_ptr<StreamOutput> output_;
    QTimer idleTimer_;
    bool closed_ = false;
};
