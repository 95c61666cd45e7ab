#pragma once

#include "SoundBuffer.h"
#include "SoundDevice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The program's sound output: the device and the voices played on it. A voice is a
// sound buffer on the device, known by the small handle the tone calls take. The tone
// sample's voice keys the runs; a duplicate of it, with its own playback on the same
// samples, previews pitches without cutting or shifting a tone of a run.
class ToneOutput {
  public:
    // Opens the default output; nullptr when there is none, with the sound library's
    // reason in `reason`.
    static std::unique_ptr<ToneOutput> Open(const SoundDevice::Options& options,
                                            std::string& reason);

    // Reads the PCM WAV file at `path` whole into a new voice with `flags` (plus static
    // and software; see ReadWaveBuffer). Its handle, or -1 on any failure.
    int LoadWaveFile(const std::string& path, std::uint32_t flags);
    // Adds `buffer` as a voice of this output; its handle.
    int AddVoice(std::shared_ptr<SoundBuffer> buffer);
    // A second voice on the samples of `voice`'s; its handle, or -1.
    int DuplicateVoice(int voice);

    // The tone calls. A handle that names no voice does nothing and reports true for a
    // play or a stop, false for a setting.
    // Starts the voice from its first sample, at `at` on its schedule (none: as soon as
    // possible), stopping by itself after `length` when one is given.
    bool PlaySoundSlot(int voice, std::uint32_t flags,
                       std::optional<ScheduledTime> at = std::nullopt,
                       std::optional<Clock::Duration> length = std::nullopt);
    // A tone: the voice at full volume, at `pitch` Hz, for `length` from `at` on its
    // schedule (none: at once). The stop goes with the start, so the output keeps the
    // tone's length exactly, whatever the caller does when the tone should end.
    void SoundTone(int voice, int pitch, Clock::Duration length,
                   std::optional<ScheduledTime> at = std::nullopt);
    // Volume, 30 × percent − 3000 hundredths of a decibel; true on success.
    bool SetSoundVolume(int voice, std::int32_t percent);
    // Playback rate in Hz (0: the sample's own rate); true on success.
    bool SetSoundFrequency(int voice, std::uint32_t hertz);
    // Stops and rewinds the voice at once, cancelling what it had scheduled; always true.
    bool StopSoundSlot(int voice);
    // Cancels the voice's plays at or after `from` on its schedule, leaving what sounds
    // before it; always true.
    bool CancelSoundSlot(int voice, const ScheduledTime& from);
    // When the moment `at` of one of the voice's schedules reaches the output; `at`
    // itself for a handle that names no voice.
    Clock::TimePoint HeardAt(int voice, const ScheduledTime& at) const;

    SoundDevice& Device() { return *device_; }
    // The sound stops at once and the output closes for good: later requests fail.
    void Close();

  private:
    explicit ToneOutput(std::unique_ptr<SoundDevice> device);
    SoundBuffer* Voice(int voice) const;

    std::unique_ptr<SoundDevice> device_;
    std::vector<std::shared_ptr<SoundBuffer>> voices_;
};
