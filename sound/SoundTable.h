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

// Starts the slot's sound from its first sample; a slot without a buffer does nothing
// and reports true.
bool PlaySoundSlot(int slot, std::uint32_t flags, std::optional<Clock::TimePoint> at = std::nullopt);
// Volume of the slot, 30 × percent − 3000 hundredths of a decibel; true on success.
bool SetSoundVolume(int slot, std::int32_t percent);
// Playback rate of the slot in Hz (0: the sample's own rate); true on success.
bool SetSoundFrequency(int slot, std::uint32_t hertz);
// Stops and rewinds the slot's sound; always true.
bool StopSoundSlot(int slot, std::optional<Clock::TimePoint> at = std::nullopt);
