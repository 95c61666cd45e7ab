#include "OggJoin.h"

#include <algorithm>

namespace {

// The samples from `from` to `to` are in `sound`, and silent.
bool Silent(const SoundAt& sound, std::int64_t from, std::int64_t to) {
    if (from < sound.start || to > sound.start + static_cast<std::int64_t>(sound.samples.size()))
        return false;
    const auto first = sound.samples.begin() + (from - sound.start);
    return std::all_of(first, first + (to - from), [](float sample) { return sample == 0; });
}

} // namespace

std::optional<std::int64_t> FindJoin(std::span<const VorbisPacket> before, std::int64_t beforeEnd,
                                     std::span<const VorbisPacket> after, SoundAt sound,
                                     long longBlock, std::int64_t earliest) {
    const auto isLong = [longBlock](const VorbisPacket& packet) {
        return packet.blockSize == longBlock;
    };
    // The first packets of an encoder start its sound: from the third on its blocks are
    // those of a sound already going. The last blocks of the earlier encoder end its
    // sound, so the join keeps two long blocks away from them.
    for (size_t j = 2; j + 1 < after.size() && after[j].end + 2 * longBlock <= beforeEnd; ++j) {
        const std::int64_t at = after[j].end;
        if (at < earliest || !isLong(after[j]) || !isLong(after[j + 1]) ||
            !Silent(sound, at - longBlock / 2, at + longBlock))
            continue;
        const auto found = std::lower_bound(
            before.begin(), before.end(), at,
            [](const VorbisPacket& packet, std::int64_t end) { return packet.end < end; });
        if (found != before.end() && found + 1 != before.end() && found->end == at &&
            isLong(*found) && isLong(*(found + 1)))
            return at;
    }
    return std::nullopt;
}
