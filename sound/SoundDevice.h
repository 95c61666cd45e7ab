#pragma once

#include "FrameClock.h"

#include <SDL.h>
#include <functional>
#include <memory>
#include <vector>

class Mixer;

// The process's sound device: the mixer feeding one SDL audio output stream (float
// or 16-bit, stereo, at the device's preferred rate).
class SoundDevice {
public:
    // Makes the frame clock for an output of `rate` frames per second.
    using FrameClockFactory = std::function<std::unique_ptr<FrameClock>(int rate)>;

    // How the device is opened; the defaults are the program's.
    struct Options {
        // Without a factory the stream clock is tracked against the steady clock.
        FrameClockFactory makeClock;
    };

    // Opens the default output; nullptr when SDL finds no usable output.
    static std::unique_ptr<SoundDevice> Open(const Options& options);
    ~SoundDevice();

    Mixer& GetMixer() { return *mixer_; }
    // While locked the audio thread waits: requests sent meanwhile reach the mixer
    // together when the stream is unlocked.
    void LockStream() { SDL_LockAudioDevice(device_); }
    void UnlockStream() { SDL_UnlockAudioDevice(device_); }
    const SDL_AudioSpec& Spec() const { return spec_; }
    // Frames rendered per audio period.
    int PeriodFrames() const { return spec_.samples; }

private:
    SoundDevice() = default;
    static void Callback(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    std::shared_ptr<Mixer> mixer_;
    std::vector<float> scratch_;
};

// The opened device, or none.
extern std::unique_ptr<SoundDevice> OpenedSoundDevice;

// Opens the sound device on the first call and empties the sound table (stopping and
// releasing every buffer). False when the device cannot be opened.
bool InitSoundDevice();
// The close step at shut-down: stops and releases nothing; always true.
bool CloseSoundDevice();
// Releases every buffer and the device and returns the tone layer to its state at
// program start. Called as the program ends, before its windows are gone.
void ReleaseSoundLayer();
// How the next first open opens the device (tests render offline or from paused).
void SetSoundDeviceOptions(SoundDevice::Options options);
