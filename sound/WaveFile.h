#pragma once

#include "WaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <QtGlobal>

// What a WAV file holds for the sound device: its format and its sample bytes.
struct WaveContent {
    WaveFormat format;
    std::uint32_t dataSize = 0;      // the "data" chunk's declared size in bytes
    std::span<const std::byte> data; // the sample bytes the file really holds (at most
                                     // dataSize), inside the file given; the rest is silence
};

// Walks the RIFF chunks of a whole WAV file: the "WAVE" form, its "fmt " chunk (18 bytes
// read from its body, format tag 1 only) and the "data" chunk after it. None when any
// of them is missing or wrong, or the declared data is more than a buffer may hold.
// Allocates nothing: the content points into `file`.
std::optional<WaveContent> ParseWaveFile(std::span<const std::byte> file);

// The largest tone file read, in bytes: a header and the largest buffer, with room for
// other chunks.
constexpr qint64 MaxWaveFileBytes = qint64{MaxBufferBytes} + 0x100000;

class Mixer;
class SoundBuffer;

// A tone file's buffer and what its header declares.
struct WaveBuffer {
    std::shared_ptr<SoundBuffer> buffer;
    std::uint32_t sampleRate = 0; // the file's samples per second
    std::uint32_t dataSize = 0;   // the declared data size in bytes
};

// Reads the PCM WAV file at `path` whole into a new buffer of `mixer` with `flags` (plus
// static and software); samples the file lacks are silence that takes no memory. None on
// any failure: no mixer, an unreadable or special file, one larger than MaxWaveFileBytes,
// not RIFF/WAVE PCM, no "data" after "fmt ", or the buffer refused.
std::optional<WaveBuffer> ReadWaveBuffer(const std::string& path, std::uint32_t flags,
                                         Mixer* mixer);
