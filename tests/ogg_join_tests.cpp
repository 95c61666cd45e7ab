// Where the packets of one Vorbis encoder can follow another's, over made-up packet lists.
#include "export/OggJoin.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr long Long = 2048, Short = 256;

// Packets of long blocks ending half a long block apart from `first` to `last`, with
// short ones in place of those ending at `shortAt`.
std::vector<VorbisPacket> Packets(std::int64_t first, std::int64_t last,
                                  std::vector<std::int64_t> shortAt = {}) {
    std::vector<VorbisPacket> packets;
    for (std::int64_t end = first; end <= last; end += Long / 2) {
        const bool isShort = std::find(shortAt.begin(), shortAt.end(), end) != shortAt.end();
        packets.push_back({{}, end, isShort ? Short : Long});
    }
    return packets;
}

struct JoinCase {
    const char* name;
    std::vector<VorbisPacket> before;
    std::int64_t beforeEnd;
    std::vector<VorbisPacket> after;
    std::int64_t soundFrom; // the first sound after the silence from `start`
    std::int64_t earliest;
    std::optional<std::int64_t> join;
};

// The later encoder starts at 10240 in a silence that lasts to `soundFrom`; its packets
// end at 10240, 11264, 12288, … Its third, ending at 12288, is the first it may join at,
// though the second also ends between long blocks in silence.
constexpr std::int64_t Start = 10240;

class FindJoinTest : public testing::TestWithParam<JoinCase> {};

TEST_P(FindJoinTest, JoinsAtTheFirstPacketBothEndInSilenceBetweenLongBlocks) {
    const JoinCase& c = GetParam();
    const std::vector<float> sound(static_cast<size_t>(c.soundFrom - Start), 0.0f);
    std::vector<float> withTone = sound;
    withTone.resize(withTone.size() + 4 * Long, 0.5f);
    EXPECT_EQ(FindJoin(c.before, c.beforeEnd, c.after, {Start, withTone}, Long, c.earliest),
              c.join);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindJoinTest,
    testing::Values(
        JoinCase{"InStep", Packets(1024, 30720), 30720, Packets(Start, 30720), 30720, 0, 12288},
        JoinCase{"FromTheEarliest", Packets(1024, 30720), 30720, Packets(Start, 30720), 30720,
                 14000, 14336},
        // Half a long block of silence before the join and a long block after it.
        JoinCase{"SoundTooSoonAfter", Packets(1024, 30720), 30720, Packets(Start, 30720),
                 12288 + Long - 1, 0, std::nullopt},
        JoinCase{"SoundJustFarEnoughAfter", Packets(1024, 30720), 30720, Packets(Start, 30720),
                 12288 + Long, 0, 12288},
        // A short block on either side of a packet end, in either encoder.
        JoinCase{"ShortInTheLater", Packets(1024, 30720), 30720,
                 Packets(Start, 30720, {12288, 13312}), 30720, 0, 14336},
        JoinCase{"ShortAfterInTheLater", Packets(1024, 30720), 30720,
                 Packets(Start, 30720, {13312}), 30720, 0, 14336},
        JoinCase{"ShortInTheEarlier", Packets(1024, 30720, {12288}), 30720, Packets(Start, 30720),
                 30720, 0, 13312},
        JoinCase{"ShortAfterInTheEarlier", Packets(1024, 30720, {13312}), 30720,
                 Packets(Start, 30720), 30720, 0, 13312 + Long / 2},
        // Out of step: the earlier encoder ends its packets elsewhere.
        JoinCase{"OutOfStep", Packets(1024 + 512, 30720), 30720, Packets(Start, 30720), 30720, 0,
                 std::nullopt},
        // Two long blocks before the earlier encoder's input ends, whose last blocks end it.
        JoinCase{"TooNearTheEarliersEnd", Packets(1024, 16384), 12288 + 2 * Long - 1,
                 Packets(Start, 30720), 30720, 0, std::nullopt},
        JoinCase{"JustFarEnoughFromTheEarliersEnd", Packets(1024, 16384), 12288 + 2 * Long,
                 Packets(Start, 30720), 30720, 0, 12288},
        // The packet after the join must be there in both lists.
        JoinCase{"AtTheEarliersLastPacket", Packets(1024, 12288), 30720, Packets(Start, 30720),
                 30720, 0, std::nullopt},
        JoinCase{"AtTheLatersLastPacket", Packets(1024, 30720), 30720, Packets(Start, 12288), 30720,
                 0, std::nullopt},
        // Silence before the later encoder's samples is not known to be silence.
        JoinCase{"SilenceBeforeTheSamples", Packets(1024, 30720), 30720,
                 Packets(Start - 2 * Long + 1024, 30720), 30720, 0, Start + Long / 2}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
