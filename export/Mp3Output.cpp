#include "Mp3Output.h"

#include "OutputFile.h"
#include "platform/FrameworkError.h"

#include <algorithm>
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

} // namespace

void Mp3Output::Closer::operator()(lame_global_struct* lame) const {
    lame_close(lame);
}

Mp3Output::Mp3Output(const QString& path, int rate)
    : path_(path), file_(CreateOutputFile(path)), lame_(lame_init()),
      lowestVbrQuality_(LowestVbrQuality(rate)) {
    if (!lame_)
        Fail(QStringLiteral("out of memory"));
    lame_set_in_samplerate(lame_.get(), rate);
    lame_set_out_samplerate(lame_.get(), rate);
    lame_set_num_channels(lame_.get(), 1);
    lame_set_mode(lame_.get(), MONO);
    lame_set_VBR(lame_.get(), vbr_mtrh);
    lame_set_VBR_quality(lame_.get(), lowestVbrQuality_);
    lame_set_quality(lame_.get(), AlgorithmQuality);
    lame_set_bWriteVbrTag(lame_.get(), 1);
    // The ID3v2 tag is written here, before the first frame, so that the LAME tag's frame
    // is found after it; no ID3v1 tag, whose text is 30 Latin-1 characters.
    lame_set_write_id3tag_automatic(lame_.get(), 0);
    id3tag_init(lame_.get());
    id3tag_v2_only(lame_.get());
}

void Mp3Output::SetTags(const ExportTags& tags) {
    const std::pair<const char*, const QString&> frames[] = {
        {"TIT2", tags.title}, {"TPE1", tags.artist}, {"TALB", tags.album}, {"TRCK", tags.track}};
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
    lame_set_VBR_quality(lame_.get(), static_cast<float>(vbrQuality));
}

void Mp3Output::Start() {
    if (started_)
        return;
    started_ = true;
    if (lame_init_params(lame_.get()) < 0)
        Fail(QStringLiteral("the encoder does not take these settings"));
    if (tagged_) {
        encoded_.resize(lame_get_id3v2_tag(lame_.get(), nullptr, 0));
        Append(static_cast<int>(lame_get_id3v2_tag(lame_.get(), encoded_.data(), encoded_.size())));
    }
    lameTagAt_ = ::lseek(file_->File().Descriptor(), 0, SEEK_CUR);
}

void Mp3Output::Write(std::span<const float> samples) {
    Start();
    encoded_.resize(EncodedBound(samples.size()));
    const int count = static_cast<int>(samples.size());
    Append(lame_encode_buffer_ieee_float(lame_.get(), samples.data(), samples.data(), count,
                                         encoded_.data(), static_cast<int>(encoded_.size())));
}

std::unique_ptr<WatchedReplacement> Mp3Output::Complete() {
    Start();
    encoded_.resize(EncodedBound(0));
    Append(lame_encode_flush(lame_.get(), encoded_.data(), static_cast<int>(encoded_.size())));
    // The LAME tag, complete only now, takes the place of the first frame, left empty.
    encoded_.resize(lame_get_lametag_frame(lame_.get(), nullptr, 0));
    const size_t tagSize = lame_get_lametag_frame(lame_.get(), encoded_.data(), encoded_.size());
    if (tagSize != encoded_.size())
        Fail(QStringLiteral("no LAME tag"));
    if (::lseek(file_->File().Descriptor(), lameTagAt_, SEEK_SET) != lameTagAt_)
        Fail(QStringLiteral("cannot seek to the LAME tag"));
    Append(static_cast<int>(tagSize));
    return CompleteOutputFile(std::move(file_));
}

void Mp3Output::Append(int count) {
    if (count < 0)
        Fail(QStringLiteral("LAME error %1").arg(count));
    file_->File().Write(QByteArrayView(reinterpret_cast<const char*>(encoded_.data()), count));
    ThrowIfWriteFailed(*file_);
}

void Mp3Output::Fail(const QString& reason) {
    // A failed write is the cause whatever the encoder made of it.
    ThrowIfWriteFailed(*file_);
    throw FrameworkError(QStringLiteral("Failed to encode %1: %2").arg(path_, reason));
}
