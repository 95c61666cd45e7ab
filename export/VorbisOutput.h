#pragma once

#include "EncoderPool.h"
#include "SilenceCuts.h"
#include "SoundOutput.h"
#include "VorbisEncoder.h"

#include <deque>
#include <future>
#include <memory>
#include <ogg/ogg.h>
#include <optional>
#include <vector>

// A stretch of the sound and the packets an encoder of its own made of it.
struct VorbisStretch {
    std::int64_t start = 0;    // its first sample in the whole sound
    std::int64_t inputEnd = 0; // the sample after its last, past the next cut
    // From `start`, until the stretch after it is joined: an encoder given them from
    // `start` makes again the packets not yet written.
    std::vector<float> samples;
    std::vector<VorbisPacket> packets;
};

// An Ogg Vorbis file encoded through libvorbis at a variable bitrate, its tags as Vorbis
// comments: one logical stream whose granule positions give its length to the sample.
//
// A long sound is cut into stretches of about twenty seconds inside silences, each
// encoded by an encoder of its own on one of the export's encoding threads. In silence
// every block is long, so its packets end a long block's half apart; a stretch is joined
// to the one before at a packet both encoders ended at the same sample, inside a silence
// after the cut, where each decodes to silence: the decoder overlaps one's block
// with the other's as it would one encoder's. Where the two fall out of step the later
// stretch is encoded again from a little later in the silence, until the new encoding can
// be joined to the first; should even that not join, one encoder takes the rest of the
// sound from the last packet written. A sound with no such silence for three stretches'
// length goes on through one encoder from there.
class VorbisOutput : public SoundOutput {
  public:
    // The shortest stretch an encoder is given, in seconds: long enough that starting an
    // encoder costs nothing, short enough that a few stretches wait in memory at once.
    static constexpr double DefaultStretchSeconds = 20;

    // The stretches, of at least `stretchSeconds`, are encoded on `encoders`. Unless
    // SetQuality() says otherwise, the sound is encoded at the lowest quality that keeps
    // the tone clean at `rate`.
    VorbisOutput(const QString& path, int rate, EncoderPool& encoders,
                 double stretchSeconds = DefaultStretchSeconds);
    ~VorbisOutput() override;

    void SetTags(const ExportTags& tags) override;
    void SetQuality(double quality) override;
    void Write(std::span<const float> samples) override;
    std::unique_ptr<WatchedReplacement> Complete() override;

  private:
    // Fixes the settings and writes the headers: at the first Write() or Complete().
    void Start();
    // Hands the first `samples` waiting samples to an encoder of their own.
    void Encode(size_t samples);
    // Joins the stretches encoded, in order: all of them, or those ended and those past
    // the file's share of the encoding threads.
    void JoinEncoded(bool all);
    // Writes the packets held up to the join with `next`, which is held instead; where the
    // two do not join, one encoder takes the rest.
    void Join(VorbisStretch next);
    // The first sample, from `earliest` on, where `next`'s packets can follow those of
    // `held`, if any.
    std::optional<std::int64_t> JoinAt(const VorbisStretch& held, const VorbisStretch& next,
                                       std::int64_t earliest = 0) const;
    // From the last packet written, one encoder takes the rest of the sound: the held
    // stretch's encoded again, which makes its packets again, and then `next`, the
    // stretches still encoding and the sound waiting.
    void EncodeTheRestFromHeld(const VorbisStretch& next);
    // How much later in its silence `next` must start to be in step with the held stretch.
    std::int64_t StepShift(const VorbisStretch& next) const;
    // `stretch` encoded again from later in its silence, in step with the held stretch,
    // until it falls in step with its first encoding; its encoder ended, or left in
    // `goingOn` to take more.
    VorbisStretch InStep(VorbisStretch stretch,
                         std::unique_ptr<VorbisEncoder>* goingOn = nullptr) const;
    // A new encoder of the output's settings, its first sample at `start`.
    std::unique_ptr<VorbisEncoder> NewEncoder(std::int64_t start) const;
    // From here to the end one encoder takes the sound as it comes.
    void StartStreaming();
    // Writes the packets held, keeping none.
    void WriteHeld(bool last);
    void WritePacket(const VorbisPacket& packet, bool last);
    void WritePages(bool flush);
    void Append(const unsigned char* bytes, long size);
    [[noreturn]] void Fail(const QString& reason);

    QString path_;
    std::unique_ptr<WatchedReplacement> file_;
    int rate_;
    double stretchSeconds_;
    EncoderPool::Writer encoders_; // its share of the encoding threads
    float lowestQuality_;          // libvorbis's quality at --quality 0, and unless asked otherwise
    float quality_;
    vorbis_comment comments_{};
    bool started_ = false;
    std::unique_ptr<VorbisEncoder> headerEncoder_; // the headers every stretch must share
    long longBlock_ = 0;
    std::optional<SilenceCuts> cuts_;
    std::int64_t start_ = 0;    // the first waiting sample in the whole sound
    std::optional<size_t> cut_; // found, waiting for the overlap past it
    std::deque<std::future<VorbisStretch>> encoding_;
    std::optional<VorbisStretch> held_;        // packets not yet written
    std::int64_t written_ = 0;                 // the end of the last packet written
    std::unique_ptr<VorbisEncoder> streaming_; // takes the rest, once no cut is found
    ogg_stream_state stream_{};
};
