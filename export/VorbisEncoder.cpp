#include "VorbisEncoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <vorbis/vorbisenc.h>

namespace {

// Copies the bytes, because libvorbis owns a packet's memory and reuses it.
std::vector<unsigned char> BytesOf(const ogg_packet& packet) {
    return {packet.packet, packet.packet + packet.bytes};
}

// The address space an encoder may still ask for before it settles: its tables, its
// buffers and its first blocks take a few hundred KiB at most, and the other encoders
// running at once share what is left.
constexpr size_t EncoderHeadroom = size_t{16} << 20;

// libvorbis does not check its own allocations: where memory runs out (a limit on the
// address space) it writes through a null pointer. So before each call that allocates,
// the room it will need is asked for first, and an encoder is refused when there is none.
void EnsureHeadroom() {
    void* room = ::mmap(nullptr, EncoderHeadroom, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        throw std::bad_alloc();
    ::munmap(room, EncoderHeadroom);
}

} // namespace

VorbisEncoder::VorbisEncoder(int rate, float quality, std::int64_t start,
                             const vorbis_comment& comments)
    : start_(start) {
    vorbis_info_init(&info_);
    if (vorbis_encode_init_vbr(&info_, 1, rate, quality) != 0) {
        vorbis_info_clear(&info_);
        throw std::runtime_error("the encoder does not take these settings");
    }
    try {
        EnsureHeadroom();
        if (vorbis_analysis_init(&dsp_, &info_) != 0 || vorbis_block_init(&dsp_, &block_) != 0)
            throw std::runtime_error("the encoder cannot start");
        ogg_packet identification, comment, setup;
        if (vorbis_analysis_headerout(&dsp_, const_cast<vorbis_comment*>(&comments),
                                      &identification, &comment, &setup) != 0)
            throw std::runtime_error("the encoder cannot make its headers");
        headers_ = {BytesOf(identification), BytesOf(comment), BytesOf(setup)};
    } catch (...) {
        Release();
        throw;
    }
}

VorbisEncoder::~VorbisEncoder() {
    Release();
}

void VorbisEncoder::Release() {
    // Each is safe on a state never initialised, which the members start as.
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    vorbis_info_clear(&info_);
}

void VorbisEncoder::Encode(std::span<const float> samples, std::vector<VorbisPacket>& packets) {
    constexpr size_t Block = 1 << 12;
    for (size_t at = 0; at < samples.size(); at += Block) {
        const size_t count = std::min(Block, samples.size() - at);
        EnsureHeadroom();
        float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(count));
        if (!buffer)
            throw std::runtime_error("the encoder takes no more sound");
        std::memcpy(buffer[0], samples.data() + at, count * sizeof(float));
        if (vorbis_analysis_wrote(&dsp_, static_cast<int>(count)) != 0)
            throw std::runtime_error("the encoder takes no more sound");
        TakePackets(packets);
    }
}

void VorbisEncoder::Finish(std::vector<VorbisPacket>& packets) {
    if (vorbis_analysis_wrote(&dsp_, 0) != 0)
        throw std::runtime_error("the encoder cannot end its sound");
    TakePackets(packets);
}

void VorbisEncoder::TakePackets(std::vector<VorbisPacket>& packets) {
    for (int ready; (ready = vorbis_analysis_blockout(&dsp_, &block_)) != 0;) {
        if (ready < 0 || vorbis_analysis(&block_, nullptr) != 0 ||
            vorbis_bitrate_addblock(&block_) != 0)
            throw std::runtime_error("the encoder cannot encode a block");
        ogg_packet packet;
        for (int flushed; (flushed = vorbis_bitrate_flushpacket(&dsp_, &packet)) != 0;) {
            if (flushed < 0)
                throw std::runtime_error("the encoder cannot make a packet");
            packets.push_back({BytesOf(packet), start_ + packet.granulepos,
                               vorbis_packet_blocksize(&info_, &packet)});
        }
    }
}
