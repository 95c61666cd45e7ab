#pragma once

#include "EncoderPool.h"
#include "SilenceCuts.h"
#include "SoundOutput.h"

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

struct lame_global_struct;

// Ends a LAME encoder.
struct LameCloser {
    void operator()(lame_global_struct* lame) const;
};
using Lame = std::unique_ptr<lame_global_struct, LameCloser>;

// LAME's settings for one file.
struct Mp3Settings {
    int rate;
    float vbrQuality; // 0 (best) to 9.999 (smallest)
};

// The frames one encoder made of a stretch of the sound.
struct Mp3Segment {
    std::vector<unsigned char> frames;
    std::vector<unsigned char> lameTag; // the last stretch's, once complete
};

// An MP3 file encoded through libmp3lame at a variable bitrate, with its tags as ID3v2
// in UTF-16 and a LAME tag that gives players its length and decoders the encoder's
// delay and padding, so the decoded sound keeps every element's timing.
//
// A long sound is cut into stretches of about twenty seconds, each encoded by an encoder
// of its own on one of the export's encoding threads, the cuts falling on frame
// boundaries inside silences: an encoder starts and ends in the silence it was given, so
// its frames are those one encoder would have made of the whole, and they are joined in
// order under one LAME tag. A sound with no such silence for three stretches' length
// (very fast code, very short gaps) is streamed from there to its end through one
// encoder, so memory stays bounded whatever the text.
class Mp3Output : public SoundOutput {
  public:
    // The shortest stretch an encoder is given, in seconds: long enough that starting an
    // encoder costs nothing, short enough that a few stretches wait in memory at once.
    static constexpr double DefaultStretchSeconds = 20;

    // The stretches, of at least `stretchSeconds`, are encoded on `encoders`.
    Mp3Output(const QString& path, int rate, EncoderPool& encoders,
              double stretchSeconds = DefaultStretchSeconds);

    void SetTags(const ExportTags& tags) override;
    // 0 to 10 runs LAME's variable bitrate quality from 9 (5 below 32 kHz) to 0: a tone
    // at 48 kHz takes 32 kb/s at 0 and 80 kb/s at 10.
    void SetQuality(double quality) override;
    void Write(std::span<const float> samples) override;
    std::unique_ptr<WatchedReplacement> Complete() override;

  private:
    // Fixes the settings and writes the ID3v2 tag: at the first Write() or Complete().
    void Start();
    // Encodes the first `samples` waiting samples, keeping `frames` frames, or all of them
    // and every frame when none is given.
    void Encode(size_t samples, std::optional<size_t> frames);
    // Writes the stretches encoded, in order: all of them, or those ended and those past
    // the file's share of the encoding threads.
    void WriteEncoded(bool all);
    // From here to the end one encoder takes the sound as it comes.
    void StartStreaming();
    // Encodes `samples` through the streaming encoder.
    void Stream(std::span<const float> samples);
    // Ends the streaming encoder and writes its last frames; its LAME tag.
    std::vector<unsigned char> EndStreaming();
    // Writes the whole frames that begin `streamed_` after the streaming encoder's LAME tag
    // frame, keeping any part of a frame for later.
    void WriteStreamedFrames();
    // Writes frames the encoders made, after the LAME tag's place.
    void AppendFrames(std::span<const unsigned char> frames);
    void Append(std::span<const unsigned char> bytes);
    [[noreturn]] void Fail(const QString& reason);

    QString path_;
    std::unique_ptr<WatchedReplacement> file_;
    Lame lame_;                    // the tags
    float lowestVbrQuality_;       // LAME's variable bitrate quality at --quality 0
    EncoderPool::Writer encoders_; // its share of the encoding threads
    bool tagged_ = false;          // some ID3v2 frame was set
    bool started_ = false;         // the settings are fixed
    Mp3Settings settings_{};
    off_t lameTagAt_ = 0; // where the first frame, which becomes the LAME tag, starts
    SilenceCuts cuts_;    // samples not yet handed to an encoder
    size_t longestWait_;  // the most samples that wait for a cut before streaming
    Lame streaming_;      // the encoder that takes the rest, once no cut is found
    std::vector<unsigned char> streamed_; // its bytes not yet written
    bool streamedTagSkipped_ = false;     // its LAME tag frame, left for the whole file's
    std::deque<std::future<Mp3Segment>> encoding_;
    std::int64_t frameCount_ = 0; // after the LAME tag's
    // The start of every frameStep_-th of them after the LAME tag's frame, for its table.
    std::vector<std::int64_t> frameStarts_;
    std::int64_t frameStep_ = 1;
    std::int64_t audioBytes_ = 0; // the frames after the LAME tag's
    std::uint16_t audioCrc_ = 0;
    std::vector<unsigned char> lameTag_;
};
