#pragma once

#include <cstdint>
#include <span>
#include <vector>
#include <vorbis/codec.h>

// A Vorbis packet as the encoder made it.
struct VorbisPacket {
    std::vector<unsigned char> bytes;
    std::int64_t end; // the granule position: the sample where its decoded sound ends
    long blockSize;   // samples in its window
};

// One libvorbis encoder of a mono sound at a variable bitrate. Its packets' granule
// positions count from `start`, the sound's first sample.
class VorbisEncoder {
  public:
    // `quality`: libvorbis's, -0.1 (smallest) to 1 (best). Throws std::runtime_error when
    // libvorbis refuses the settings or fails, std::bad_alloc when memory is short.
    VorbisEncoder(int rate, float quality, std::int64_t start, const vorbis_comment& comments);
    ~VorbisEncoder();
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    // The identification, comment and setup headers.
    const std::vector<std::vector<unsigned char>>& Headers() const { return headers_; }
    // Samples in a long and in a short block.
    long LongBlock() { return vorbis_info_blocksize(&info_, 1); }
    long ShortBlock() { return vorbis_info_blocksize(&info_, 0); }

    // Encodes `samples`, appending the packets made to `packets`. Throws as the
    // constructor does.
    void Encode(std::span<const float> samples, std::vector<VorbisPacket>& packets);
    // Ends the sound, appending the last packets; the last ends where the sound does.
    // Throws std::runtime_error when libvorbis fails.
    void Finish(std::vector<VorbisPacket>& packets);

  private:
    void TakePackets(std::vector<VorbisPacket>& packets);
    void Release();

    std::int64_t start_;
    vorbis_info info_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    std::vector<std::vector<unsigned char>> headers_;
};
