#pragma once

#include "SoundBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// One slot of the sound table.
struct SoundSlot {
    std::shared_ptr<SoundBuffer> Buffer; // none when the slot holds no sound
    std::int32_t InUse = 0;              // 1 when a sound is loaded
    std::int32_t SampleRate = 0;         // the loaded file's samples per second
    std::int32_t DataSize = 0;           // sample bytes loaded
    std::int32_t Index = 0;              // the slot's own index
};

constexpr int SoundSlotCount = 256;
extern std::array<SoundSlot, SoundSlotCount> SoundTable;

// Whether the tone sample is loaded and ready, and the slot that holds it.
extern bool SoundsLoaded;
extern std::int32_t ToneBuffer;
// The slot of the pitch preview's own buffer on the tone sample, or -1: the preview
// never cuts or shifts a tone of a run.
extern std::int32_t PreviewBuffer;

// The first slot that holds no sound, or -1.
int FirstFreeSoundSlot();
// Puts a duplicate of the slot's buffer (the same samples, its own playback) into a
// free slot; that slot, or -1.
int DuplicateSoundSlot(int slot);
// Starts the slot's sound from its first sample, at `at` on its schedule (none: as
// soon as possible), stopping by itself after `length` when one is given; a slot
// without a buffer does nothing and reports true.
bool PlaySoundSlot(int slot, std::uint32_t flags, std::optional<ScheduledTime> at = std::nullopt,
                   std::optional<Clock::Duration> length = std::nullopt);
// Volume of the slot, 30 × percent − 3000 hundredths of a decibel; true on success.
bool SetSoundVolume(int slot, std::int32_t percent);
// Playback rate of the slot in Hz (0: the sample's own rate); true on success.
bool SetSoundFrequency(int slot, std::uint32_t hertz);
// Stops and rewinds the slot's sound at once, cancelling what it had scheduled; always true.
bool StopSoundSlot(int slot);
