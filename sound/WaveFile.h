#pragma once

#include "WaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What a WAV file holds for the sound device: its format and its sample bytes.
struct WaveContent {
    WaveFormat format;
    std::vector<std::byte> data; // the "data" chunk's declared size; what the file lacks is silence
};

// Walks the RIFF chunks of a whole WAV file: the "WAVE" form, its "fmt " chunk (18 bytes
// read from its body, format tag 1 only) and the "data" chunk after it. None when any
// of them is missing or wrong.
std::optional<WaveContent> ParseWaveFile(std::span<const std::byte> file);

// Reads the PCM WAV file at `path` whole into a new sound buffer on the opened sound
// device, filed in the first free slot of the sound table with `flags` (plus static
// and software). Returns the slot index, or -1 on any failure (no device, no free
// slot, unreadable file, not RIFF/WAVE PCM, no "data" after "fmt ", buffer refused).
int LoadWaveFile(const std::string& path, std::uint32_t flags);
