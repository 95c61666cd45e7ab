#pragma once

#include "VorbisEncoder.h"

#include <cstdint>
#include <optional>
#include <span>

// Samples of the sound and where the first of them falls in the whole sound.
struct SoundAt {
    std::int64_t start = 0;
    std::span<const float> samples;
};

// The first sample, from `earliest` on, where the packets of a later encoder (`after`)
// can follow those of an earlier one (`before`), whose input ended at `beforeEnd`: where
// both end a packet, each between two long blocks (`longBlock` samples), the block before
// the join and the one after it overlapping in silence of `sound`, past the later
// encoder's first two packets and two long blocks before `beforeEnd`. Every position is a
// sample of the whole sound; each list is in the order of its packets' ends. Samples
// outside `sound` count as sounding. None when there is no such sample.
std::optional<std::int64_t> FindJoin(std::span<const VorbisPacket> before, std::int64_t beforeEnd,
                                     std::span<const VorbisPacket> after, SoundAt sound,
                                     long longBlock, std::int64_t earliest = 0);
