/*
 * Feeds mono samples to libvorbis and collects the packets it makes. The constructor readies the
 * library's state and copies the three headers, Encode() may then be called repeatedly, and
 * Finish() comes last. Both drain the library through TakePackets(), so no finished block is left
 * waiting between calls.
 */
#include "VorbisEncoder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vorbis/vorbisenc.h>

namespace {

// Copies the bytes, because libvorbis owns a packet's memory and reuses it.
std::vector<unsigned char> BytesOf(const ogg_packet& packet) {
    return {packet.packet, packet.packet + packet.bytes};
}

} // namespace

VorbisEncoder::VorbisEncoder(int rate, float quality, std::int64_t start,
                             const vorbis_comment& comments)
    : start_(start) {
    vorbis_info_init(&info_);
    if (vorbis_encode_init_vbr(&info_, 1, rate, quality) != 0) {
        // The destructor does not run when the constructor throws, so this is cleared here.
        vorbis_info_clear(&info_);
        throw std::runtime_error("the encoder does not take these settings");
    }
    vorbis_analysis_init(&dsp_, &info_);
    vorbis_block_init(&dsp_, &block_);
    ogg_packet identification, comment, setup;
    vorbis_analysis_headerout(&dsp_, const_cast<vorbis_comment*>(&comments), &identification,
                              &comment, &setup);
    headers_ = {BytesOf(identification), BytesOf(comment), BytesOf(setup)};
}

VorbisEncoder::~VorbisEncoder() {
    // In reverse order of setup: the block refers to the dsp state, and that to the info.
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    vorbis_info_clear(&info_);
}

void VorbisEncoder::Encode(std::span<const float> samples, std::vector<VorbisPacket>& packets) {
    constexpr size_t Block = 1 << 12;
    // 10000 samples go in as 4096, 4096 and 1808. Empty input skips the loop, which matters
    // because writing 0 samples would end the sound.
    for (size_t at = 0; at < samples.size(); at += Block) {
        const size_t count = std::min(Block, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(count));
        std::memcpy(buffer[0], samples.data() + at, count * sizeof(float));
        vorbis_analysis_wrote(&dsp_, static_cast<int>(count));
        TakePackets(packets);
    }
}

void VorbisEncoder::Finish(std::vector<VorbisPacket>& packets) {
    vorbis_analysis_wrote(&dsp_, 0);
    TakePackets(packets);
}

void VorbisEncoder::TakePackets(std::vector<VorbisPacket>& packets) {
    while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
        vorbis_analysis(&block_, nullptr);
        vorbis_bitrate_addblock(&block_);
        ogg_packet packet;
        // libvorbis counts from 0 in each encoder: with a start of 5000, a granule position of
        // 1024 becomes 6024.
        while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1)
            packets.push_back({BytesOf(packet), start_ + packet.granulepos,
                               vorbis_packet_blocksize(&info_, &packet)});
    }
}
