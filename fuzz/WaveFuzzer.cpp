// libFuzzer target for the WAV reader's chunk walk.
#include "sound/WaveFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)ParseWaveFile(std::as_bytes(std::span(data, size)));
    return 0;
}
