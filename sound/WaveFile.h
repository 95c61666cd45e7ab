#pragma once

#include <cstdint>
#include <string>

// Reads the PCM WAV file at `path` whole into a new sound buffer on the opened sound
// device, filed in the first free slot of the sound table with `flags` (plus static
// and software). Returns the slot index, or -1 on any failure (no device, no free
// slot, unreadable file, not RIFF/WAVE PCM, no "data" after "fmt ", buffer refused).
int LoadWaveFile(const std::string& path, std::uint32_t flags);
