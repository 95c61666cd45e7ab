#include "Mp3Output.h"

#include "OutputFile.h"
#include "platform/FrameworkError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <lame/lame.h>
#include <unistd.h>

namespace {

// LAME's variable bitrate quality, 0 (best) to 9.999 (smallest), at --quality 0 and
// `rate` Hz. At 32 kHz and above a pure tone takes 32 kb/s, MP3's least there, from 9 up,
// and decodes cleaner at 9 than above it (36 dB of signal to error at 48 kHz against
// 28 dB at 9.99). Below, MP3 takes smaller frames and 9 leaves the tone at 26 dB at
// 22050 Hz, rough enough to add an edge; 5 gives 36 dB or more at 8 to 24 kHz, under
// 30 kb/s.
float LowestVbrQuality(int rate) {
    return rate >= 32000 ? 9.0f : 5.0f;
}

// LAME's algorithm quality, 0 (best) to 9 (fastest): from 7 up the tone's frames come out
// the same, and faster than below 7.
constexpr int AlgorithmQuality = 7;

// Samples in an MP3 frame: two granules of 576 in MPEG-1 (32 kHz and above), one below.
int FrameSamples(int rate) {
    return rate >= 32000 ? 1152 : 576;
}

// The most sound that waits for a cut, in stretches: past it the rest is streamed through
// one encoder.
constexpr int LongestWaitStretches = 3;

// Silence on either side of a cut, in samples: two granules of 576. The encoder's delay,
// its window's overlap and its look-ahead all fall within them, so each encoder sees the
// silence one encoder of the whole would have seen. A tone's last granule is windowed over
// the granule after it as well, where the next block cancels its aliasing; with a single
// granule of silence (one frame in MPEG-2 and 2.5, below 32 kHz) that block came from the
// encoder after the cut, which never saw the tone, and the join decoded with a burst of up
// to a quarter of full scale.
constexpr int SilenceAroundACut = 2 * 576;

int SilentFramesAroundACut(int rate) {
    return SilenceAroundACut / FrameSamples(rate);
}

// The silence after a cut, in seconds: a new encoder's bit reservoir is empty, and fills
// in these silent frames before the first tone, which then takes the bitrate one encoder
// of the whole would give it. With only the frame above, the first tone of every stretch
// took a frame of 128 or 160 kb/s where one encoder of the whole takes 32. In whole
// frames: four at 48000 Hz, two at 8000 Hz, where a frame lasts 72 ms and the gap between
// words at 25 wpm still leaves room for a cut.
constexpr double SilenceAfterACutSeconds = 0.09;

int SilentFramesAfterACut(int rate) {
    return static_cast<int>(std::ceil(SilenceAfterACutSeconds * rate / FrameSamples(rate)));
}

// The most frame starts kept for the LAME tag's seek table, whatever the sound's length.
constexpr size_t MostFrameStarts = 4096;

// What the encoder may return for `samples` samples, by its own reckoning.
size_t EncodedBound(size_t samples) {
    return samples + samples / 4 + 7200;
}

// `text` in UTF-16 after a byte order mark, ending in a zero, as LAME's ID3v2 frames
// take it.
std::vector<unsigned short> MarkedUtf16(const QString& text) {
    std::vector<unsigned short> units = {0xFEFF};
    units.insert(units.end(), text.utf16(), text.utf16() + text.size());
    units.push_back(0);
    return units;
}

// The CRC-16 the LAME tag carries (polynomial 0x8005, reflected, from 0), after `crc`.
std::uint16_t Crc16(std::span<const unsigned char> bytes, std::uint16_t crc = 0) {
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// The length in bytes of the layer III frame whose header starts `bytes`, or 0 when it
// is no frame header.
size_t FrameLength(std::span<const unsigned char> bytes) {
    static constexpr std::array<int, 15> Mpeg1Kbps = {0,   32,  40,  48,  56,  64,  80, 96,
                                                      112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<int, 15> Mpeg2Kbps = {0,  8,  16, 24,  32,  40,  48, 56,
                                                      64, 80, 96, 112, 128, 144, 160};
    static constexpr std::array<std::array<int, 3>, 4> Rates = {
        {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}}};
    if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (bytes[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const int kbps = (version == 3 ? Mpeg1Kbps : Mpeg2Kbps)[static_cast<size_t>(bitrateIndex)];
    const int rate = Rates[static_cast<size_t>(version)][static_cast<size_t>(rateIndex)];
    const int padding = (bytes[2] >> 1) & 1;
    return static_cast<size_t>((version == 3 ? 144 : 72) * kbps * 1000 / rate + padding);
}

// Gives `lame` `settings`; false when it refuses them.
bool Configure(lame_global_struct* lame, const Mp3Settings& settings) {
    lame_set_in_samplerate(lame, settings.rate);
    lame_set_out_samplerate(lame, settings.rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_VBR(lame, vbr_mtrh);
    lame_set_VBR_quality(lame, settings.vbrQuality);
    lame_set_quality(lame, AlgorithmQuality);
    lame_set_bWriteVbrTag(lame, 1);
    // The ID3v2 tag is written by the output, before the first frame.
    lame_set_write_id3tag_automatic(lame, 0);
    return lame_init_params(lame) >= 0;
}

// `samples` encoded by an encoder of their own: the frames after its LAME tag's, the
// first `frames` of them or all, and its LAME tag.
Mp3Segment EncodeSegment(const Mp3Settings& settings, std::span<const float> samples,
                         std::optional<size_t> frames) {
    const Lame lame(lame_init());
    if (!lame || !Configure(lame.get(), settings))
        throw std::runtime_error("the encoder does not take these settings");
    std::vector<unsigned char> encoded(EncodedBound(samples.size()) + EncodedBound(0));
    size_t size = 0;
    constexpr size_t Block = 1 << 16;
    for (size_t at = 0; at < samples.size(); at += Block) {
        const int count = static_cast<int>(std::min(Block, samples.size() - at));
        const int made = lame_encode_buffer_ieee_float(
            lame.get(), samples.data() + at, samples.data() + at, count, encoded.data() + size,
            static_cast<int>(encoded.size() - size));
        if (made < 0)
            throw std::runtime_error("LAME error " + std::to_string(made));
        size += static_cast<size_t>(made);
    }
    const int flushed = lame_encode_flush(lame.get(), encoded.data() + size,
                                          static_cast<int>(encoded.size() - size));
    if (flushed < 0)
        throw std::runtime_error("LAME error " + std::to_string(flushed));
    size += static_cast<size_t>(flushed);

    Mp3Segment segment;
    segment.lameTag.resize(lame_get_lametag_frame(lame.get(), nullptr, 0));
    if (segment.lameTag.empty() ||
        lame_get_lametag_frame(lame.get(), segment.lameTag.data(), segment.lameTag.size()) !=
            segment.lameTag.size())
        throw std::runtime_error("no LAME tag");
    // The frames after the LAME tag's, as many as asked for.
    const std::span<const unsigned char> all(encoded.data(), size);
    size_t end = segment.lameTag.size();
    for (size_t kept = 0; end < size && (!frames || kept < *frames); ++kept) {
        const size_t length = FrameLength(all.subspan(end));
        if (length == 0)
            throw std::runtime_error("LAME made no frame");
        end += length;
    }
    segment.frames.assign(encoded.begin() + static_cast<std::ptrdiff_t>(segment.lameTag.size()),
                          encoded.begin() + static_cast<std::ptrdiff_t>(end));
    return segment;
}

// The offset of the Xing or Info header in a LAME tag's frame.
std::optional<size_t> XingAt(std::span<const unsigned char> tag) {
    for (size_t at = 4; at + 4 <= std::min<size_t>(tag.size(), 48); ++at)
        if (std::memcmp(tag.data() + at, "Xing", 4) == 0 ||
            std::memcmp(tag.data() + at, "Info", 4) == 0)
            return at;
    return std::nullopt;
}

void PutBigEndian32(unsigned char* to, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

} // namespace

void LameCloser::operator()(lame_global_struct* lame) const {
    lame_close(lame);
}

Mp3Output::Mp3Output(const QString& path, int rate, EncoderPool& encoders, double stretchSeconds)
    : path_(path), file_(CreateOutputFile(path)), lame_(lame_init()),
      lowestVbrQuality_(LowestVbrQuality(rate)),
      encoders_(encoders), settings_{rate, lowestVbrQuality_},
      cuts_(static_cast<size_t>(FrameSamples(rate)),
            static_cast<size_t>(SilentFramesAroundACut(rate) * FrameSamples(rate)),
            static_cast<size_t>(SilentFramesAfterACut(rate) * FrameSamples(rate)),
            static_cast<size_t>(stretchSeconds * rate)),
      longestWait_(static_cast<size_t>(LongestWaitStretches * stretchSeconds * rate)) {
    if (!lame_)
        Fail(QStringLiteral("out of memory"));
    // Only the tags are made here: no ID3v1 tag, whose text is 30 Latin-1 characters.
    id3tag_init(lame_.get());
    id3tag_v2_only(lame_.get());
}

void Mp3Output::SetTags(const ExportTags& tags) {
    const QString track = tags.TrackOfTotal();
    const std::pair<const char*, const QString&> frames[] = {
        {"TIT2", tags.title}, {"TPE1", tags.artist}, {"TALB", tags.album}, {"TRCK", track}};
    for (const auto& [id, text] : frames) {
        if (text.isEmpty())
            continue;
        if (id3tag_set_textinfo_utf16(lame_.get(), id, MarkedUtf16(text).data()) != 0)
            Fail(QStringLiteral("cannot tag %1").arg(QLatin1String(id)));
        tagged_ = true;
    }
}

void Mp3Output::SetQuality(double quality) {
    const double vbrQuality = lowestVbrQuality_ * (1 - std::clamp(quality, 0.0, 10.0) / 10);
    settings_.vbrQuality = static_cast<float>(vbrQuality);
}

void Mp3Output::Start() {
    if (started_)
        return;
    started_ = true;
    if (!Configure(lame_.get(), settings_))
        Fail(QStringLiteral("the encoder does not take these settings"));
    if (tagged_) {
        std::vector<unsigned char> tag(lame_get_id3v2_tag(lame_.get(), nullptr, 0));
        tag.resize(lame_get_id3v2_tag(lame_.get(), tag.data(), tag.size()));
        Append(tag);
    }
    lameTagAt_ = ::lseek(file_->File().Descriptor(), 0, SEEK_CUR);
}

void Mp3Output::Write(std::span<const float> samples) {
    Start();
    if (streaming_) {
        Stream(samples);
        return;
    }
    cuts_.Append(samples);
    const auto frame = static_cast<size_t>(FrameSamples(settings_.rate));
    while (const std::optional<size_t> cut = cuts_.FindCut()) {
        Encode(*cut + SilentFramesAroundACut(settings_.rate) * frame, *cut / frame);
        cuts_.DropBefore(*cut);
        WriteEncoded(false);
    }
    if (cuts_.Waiting().size() > longestWait_)
        StartStreaming();
}

void Mp3Output::Encode(size_t samples, std::optional<size_t> frames) {
    const std::vector<float>& waiting = cuts_.Waiting();
    std::vector<float> stretch(waiting.begin(),
                               waiting.begin() + static_cast<std::ptrdiff_t>(samples));
    const Mp3Settings settings = settings_;
    encoding_.push_back(encoders_.Submit([settings, frames, stretch = std::move(stretch)] {
        return EncodeSegment(settings, stretch, frames);
    }));
}

void Mp3Output::WriteEncoded(bool all) {
    // Those ended go at once: a stretch waiting to be written holds its sound.
    while (!encoding_.empty() &&
           (all || encoding_.size() > encoders_.Share() || HasEnded(encoding_.front()))) {
        Mp3Segment segment;
        try {
            segment = encoding_.front().get();
        } catch (const std::runtime_error& error) {
            Fail(QString::fromUtf8(error.what()));
        }
        encoding_.pop_front();
        // The first stretch's LAME tag holds the place of the whole file's.
        if (lameTag_.empty())
            Append(std::vector<unsigned char>(segment.lameTag.size()));
        lameTag_ = std::move(segment.lameTag);
        AppendFrames(segment.frames);
    }
}

void Mp3Output::StartStreaming() {
    WriteEncoded(true);
    streaming_.reset(lame_init());
    if (!streaming_ || !Configure(streaming_.get(), settings_))
        Fail(QStringLiteral("the encoder does not take these settings"));
    Stream(cuts_.Waiting());
    cuts_.Clear();
}

void Mp3Output::Stream(std::span<const float> samples) {
    constexpr size_t Block = 1 << 16;
    for (size_t at = 0; at < samples.size(); at += Block) {
        const int count = static_cast<int>(std::min(Block, samples.size() - at));
        const size_t size = streamed_.size();
        streamed_.resize(size + EncodedBound(static_cast<size_t>(count)));
        const int made = lame_encode_buffer_ieee_float(
            streaming_.get(), samples.data() + at, samples.data() + at, count,
            streamed_.data() + size, static_cast<int>(streamed_.size() - size));
        if (made < 0)
            Fail(QStringLiteral("LAME error %1").arg(made));
        streamed_.resize(size + static_cast<size_t>(made));
        WriteStreamedFrames();
    }
}

std::vector<unsigned char> Mp3Output::EndStreaming() {
    const size_t size = streamed_.size();
    streamed_.resize(size + EncodedBound(0));
    const int flushed = lame_encode_flush(streaming_.get(), streamed_.data() + size,
                                          static_cast<int>(streamed_.size() - size));
    if (flushed < 0)
        Fail(QStringLiteral("LAME error %1").arg(flushed));
    streamed_.resize(size + static_cast<size_t>(flushed));
    WriteStreamedFrames();
    std::vector<unsigned char> tag(lame_get_lametag_frame(streaming_.get(), nullptr, 0));
    if (!streamed_.empty() || !streamedTagSkipped_ || tag.empty() ||
        lame_get_lametag_frame(streaming_.get(), tag.data(), tag.size()) != tag.size())
        Fail(QStringLiteral("LAME made no frame"));
    return tag;
}

void Mp3Output::WriteStreamedFrames() {
    const std::span<const unsigned char> bytes(streamed_);
    size_t from = 0, end = 0;
    for (size_t length;
         (length = FrameLength(bytes.subspan(end))) != 0 && end + length <= bytes.size();) {
        end += length;
        if (!streamedTagSkipped_) {
            // The streaming encoder's LAME tag frame: it holds the place of the whole
            // file's unless a stretch before it did.
            streamedTagSkipped_ = true;
            if (lameTag_.empty())
                Append(std::vector<unsigned char>(length));
            from = end;
        }
    }
    AppendFrames(bytes.subspan(from, end - from));
    streamed_.erase(streamed_.begin(), streamed_.begin() + static_cast<std::ptrdiff_t>(end));
}

void Mp3Output::AppendFrames(std::span<const unsigned char> frames) {
    for (size_t at = 0; at < frames.size(); at += FrameLength(frames.subspan(at)), ++frameCount_) {
        if (frameCount_ % frameStep_ != 0)
            continue;
        frameStarts_.push_back(audioBytes_ + static_cast<std::int64_t>(at));
        // Every other start is kept, twice as many frames apart: the table has 100
        // entries of 1/256 of the file each, far coarser.
        if (frameStarts_.size() == MostFrameStarts) {
            for (size_t i = 0; i < MostFrameStarts / 2; ++i)
                frameStarts_[i] = frameStarts_[2 * i];
            frameStarts_.resize(MostFrameStarts / 2);
            frameStep_ *= 2;
        }
    }
    audioCrc_ = Crc16(frames, audioCrc_);
    audioBytes_ += static_cast<std::int64_t>(frames.size());
    Append(frames);
}

std::unique_ptr<WatchedReplacement> Mp3Output::Complete() {
    Start();
    if (streaming_) {
        lameTag_ = EndStreaming();
    } else {
        Encode(cuts_.Waiting().size(), std::nullopt);
        cuts_.Clear();
        WriteEncoded(true);
    }
    // The last encoder's LAME tag has the delay and the padding of the whole; its counts,
    // seek table and checksums become the whole file's.
    const std::optional<size_t> xing = XingAt(lameTag_);
    constexpr size_t LameExtension = 120; // after the Xing header's four fields
    // LAME writes all four fields: counts of frames and bytes, seek table and quality.
    constexpr std::uint32_t AllFields = 0x0F;
    if (!xing || *xing + LameExtension + 36 > lameTag_.size() || lameTag_[*xing + 7] != AllFields)
        Fail(QStringLiteral("no LAME tag"));
    unsigned char* fields = lameTag_.data() + *xing + 8;
    const std::int64_t bytes = static_cast<std::int64_t>(lameTag_.size()) + audioBytes_;
    const size_t frameCount = frameCount_;
    PutBigEndian32(fields, static_cast<std::uint32_t>(frameCount));
    PutBigEndian32(fields + 4, static_cast<std::uint32_t>(bytes));
    for (size_t percent = 0; percent < 100; ++percent) {
        const std::int64_t at = frameCount == 0
                                    ? 0
                                    : static_cast<std::int64_t>(lameTag_.size()) +
                                          frameStarts_[percent * frameCount / 100 / frameStep_];
        fields[8 + percent] =
            static_cast<unsigned char>(std::min<std::int64_t>(255, at * 256 / bytes));
    }
    unsigned char* lame = lameTag_.data() + *xing + LameExtension;
    PutBigEndian32(lame + 28, static_cast<std::uint32_t>(bytes));
    lame[32] = static_cast<unsigned char>(audioCrc_ >> 8);
    lame[33] = static_cast<unsigned char>(audioCrc_);
    const std::uint16_t tagCrc = Crc16(std::span(lameTag_.data(), lame + 34));
    lame[34] = static_cast<unsigned char>(tagCrc >> 8);
    lame[35] = static_cast<unsigned char>(tagCrc);
    // The LAME tag, complete only now, takes the place of the first frame, left empty.
    if (::lseek(file_->File().Descriptor(), lameTagAt_, SEEK_SET) != lameTagAt_)
        Fail(QStringLiteral("cannot seek to the LAME tag"));
    Append(lameTag_);
    return CompleteOutputFile(std::move(file_));
}

void Mp3Output::Append(std::span<const unsigned char> bytes) {
    file_->File().Write(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())));
    ThrowIfWriteFailed(*file_);
}

void Mp3Output::Fail(const QString& reason) {
    // A failed write is the cause whatever the encoder made of it.
    ThrowIfWriteFailed(*file_);
    throw FrameworkError(QStringLiteral("Failed to encode %1: %2").arg(path_, reason));
}
