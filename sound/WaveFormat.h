#pragma once

#include <cstdint>

// The format block of a PCM sound, as stored in a WAV file's "fmt " chunk.
struct WaveFormat {
    std::uint16_t formatTag = 0; // 1: PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

constexpr std::uint16_t WaveFormatPcm = 1;

// Buffer capability flags.
constexpr std::uint32_t BufferStatic = 2;
constexpr std::uint32_t BufferSoftware = 8;
constexpr std::uint32_t BufferFrequencyControl = 32;
constexpr std::uint32_t BufferPanControl = 64;
constexpr std::uint32_t BufferVolumeControl = 128;

// What a sound buffer is asked for: its flags, its size in bytes and its format.
struct BufferDescription {
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
    WaveFormat format;
};

// Buffer sizes the device accepts, in bytes.
constexpr std::uint32_t MinBufferBytes = 4;
constexpr std::uint32_t MaxBufferBytes = 0x0FFFFFFF;
// Playback rates the device accepts, in Hz (0 also: the buffer's own rate).
constexpr std::uint32_t MinFrequency = 100;
constexpr std::uint32_t MaxFrequency = 200000;
