#include "VorbisOutput.h"

#include "OggJoin.h"
#include "OutputFile.h"
#include "platform/FrameworkError.h"

#include <algorithm>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

// The most sound that waits for a cut, in stretches: past it the rest is streamed through
// one encoder.
constexpr int LongestWaitStretches = 3;

// The silence after a cut, in long blocks: a stretch's encoder starts its sound there.
constexpr long SilentBlocksAfterACut = 3;

// How far the encoder of the stretch before a cut goes on past it. The stretches join
// where both encoders end a packet at the same sample inside a silence: in the silence
// after the cut when the two are in step there, and otherwise mostly past the first tone
// after it, since libvorbis places a tone's short blocks by the tone and not by what came
// before. So the encoder goes on through that tone, the SilentBlocksAfterACut long blocks
// of silence after it and the JoinBlocks a join needs past those, though no further than
// LongestOverlapSeconds past the cut.
constexpr long JoinBlocks = 2;
constexpr int LongestOverlapSeconds = 2;

// A stretch encoded again in step with the one before is encoded this many long blocks at
// a time, until it can be joined to its first encoding.
constexpr long InStepPieceBlocks = 16;

// libvorbis's lowest quality (-0.1 to 1) that keeps a keyed tone clean, by sample rate:
// decoded, every tone rises and falls once, within a millisecond of where it was keyed.
// Below it a tone's edge may ripple through half its amplitude and count as two. Each is
// the lowest quality tried at which a 700 Hz tone at 25 wpm stayed clean in words with
// their gaps, with gaps of 5 ms and with gaps of seconds; the qualities that stay clean
// do not rise steadily, and some a little lower were clean in one of these but not all.
// A setting holds from its rate up to the next one's. At 11025 Hz no quality up to 1
// keeps every edge single: there it stays at libvorbis's own default.
struct CleanQuality {
    int rate;
    float quality;
};
constexpr CleanQuality CleanQualities[] = {{8000, 0.7f},  {11025, 0.4f}, {16000, 0.1f},
                                           {22050, 0.6f}, {32000, 0.1f}, {44100, 0.3f},
                                           {48000, 0.0f}};

float LowestCleanQuality(int rate) {
    float quality = CleanQualities[0].quality;
    for (const CleanQuality& clean : CleanQualities)
        if (clean.rate <= rate)
            quality = clean.quality;
    return quality;
}

// An empty list of comments, for the stretches' encoders.
struct NoComments {
    NoComments() { vorbis_comment_init(&comments); }
    ~NoComments() { vorbis_comment_clear(&comments); }
    NoComments(const NoComments&) = delete;
    NoComments& operator=(const NoComments&) = delete;
    vorbis_comment comments{};
};

// A new encoder of a stretch, without comments, its first sample at `start`.
std::unique_ptr<VorbisEncoder> StretchEncoder(int rate, float quality, std::int64_t start) {
    const NoComments none;
    return std::make_unique<VorbisEncoder>(rate, quality, start, none.comments);
}

} // namespace

VorbisOutput::VorbisOutput(const QString& path, int rate, EncoderPool& encoders,
                           double stretchSeconds)
    : path_(path), file_(CreateOutputFile(path)), rate_(rate), stretchSeconds_(stretchSeconds),
      encoders_(encoders), lowestQuality_(LowestCleanQuality(rate)), quality_(lowestQuality_) {
    vorbis_comment_init(&comments_);
}

VorbisOutput::~VorbisOutput() {
    ogg_stream_clear(&stream_);
    vorbis_comment_clear(&comments_);
}

void VorbisOutput::SetTags(const ExportTags& tags) {
    const std::pair<const char*, const QString&> fields[] = {{"TITLE", tags.title},
                                                             {"ARTIST", tags.artist},
                                                             {"ALBUM", tags.album},
                                                             {"TRACKNUMBER", tags.track},
                                                             {"TRACKTOTAL", tags.trackTotal}};
    for (const auto& [name, text] : fields)
        if (!text.isEmpty())
            vorbis_comment_add_tag(&comments_, name, text.toUtf8().constData());
}

void VorbisOutput::SetQuality(double quality) {
    // From the lowest clean quality at 0 to libvorbis's best at 10.
    quality_ = lowestQuality_ +
               (1 - lowestQuality_) * static_cast<float>(std::clamp(quality, 0.0, 10.0) / 10);
}

std::unique_ptr<VorbisEncoder> VorbisOutput::NewEncoder(std::int64_t start) const {
    return StretchEncoder(rate_, quality_, start);
}

void VorbisOutput::Start() {
    if (started_)
        return;
    started_ = true;
    try {
        headerEncoder_ = std::make_unique<VorbisEncoder>(rate_, quality_, 0, comments_);
    } catch (const std::runtime_error& error) {
        Fail(QString::fromUtf8(error.what()));
    }
    longBlock_ = headerEncoder_->LongBlock();
    const auto longBlock = static_cast<size_t>(longBlock_);
    cuts_.emplace(longBlock / 2, 0, SilentBlocksAfterACut * longBlock,
                  static_cast<size_t>(stretchSeconds_ * rate_));
    ogg_stream_init(&stream_, static_cast<int>(std::random_device()() & 0x7FFFFFFF));
    const auto& headers = headerEncoder_->Headers();
    for (size_t i = 0; i < headers.size(); ++i) {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(headers[i].data());
        packet.bytes = static_cast<long>(headers[i].size());
        packet.b_o_s = i == 0;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream_, &packet);
    }
    // The sound starts on a page of its own.
    WritePages(true);
}

void VorbisOutput::Write(std::span<const float> samples) {
    Start();
    if (streaming_) {
        streaming_->Encode(samples, held_->packets);
        WriteHeld(false);
        return;
    }
    cuts_->Append(samples);
    const auto silence = static_cast<size_t>(SilentBlocksAfterACut * longBlock_);
    const auto joined = static_cast<size_t>(JoinBlocks * longBlock_);
    const auto longest = static_cast<size_t>(LongestOverlapSeconds * rate_);
    while (cut_ || (cut_ = cuts_->FindCut())) {
        const std::optional<size_t> afterTone = cuts_->SilenceAfterSound(*cut_, silence);
        const size_t end =
            std::min(afterTone ? *afterTone + joined : *cut_ + longest, *cut_ + longest);
        if (cuts_->Waiting().size() < end)
            break;
        Encode(end);
        cuts_->DropBefore(*cut_);
        start_ += static_cast<std::int64_t>(*cut_);
        cut_.reset();
        JoinEncoded(false);
    }
    if (cuts_->Waiting().size() >
        static_cast<size_t>(LongestWaitStretches * stretchSeconds_ * rate_))
        StartStreaming();
}

void VorbisOutput::Encode(size_t samples) {
    const std::vector<float>& waiting = cuts_->Waiting();
    VorbisStretch stretch;
    stretch.start = start_;
    stretch.inputEnd = start_ + static_cast<std::int64_t>(samples);
    stretch.samples.assign(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(samples));
    const auto& headers = headerEncoder_->Headers();
    encoding_.push_back(encoders_.Submit([rate = rate_, quality = quality_,
                                          identification = headers[0], setup = headers[2],
                                          stretch = std::move(stretch)]() mutable {
        const std::unique_ptr<VorbisEncoder> encoder = StretchEncoder(rate, quality, stretch.start);
        // Packets join only where every encoder reads them the same way.
        if (encoder->Headers()[0] != identification || encoder->Headers()[2] != setup)
            throw std::runtime_error("the encoders' setups differ");
        encoder->Encode(stretch.samples, stretch.packets);
        encoder->Finish(stretch.packets);
        return std::move(stretch);
    }));
}

void VorbisOutput::JoinEncoded(bool all) {
    // Those ended go at once: a stretch waiting to be joined holds its sound.
    while (!encoding_.empty() &&
           (all || encoding_.size() > encoders_.Share() || HasEnded(encoding_.front()))) {
        VorbisStretch stretch;
        try {
            stretch = encoding_.front().get();
            encoding_.pop_front();
            if (held_ && !JoinAt(*held_, stretch))
                stretch = InStep(std::move(stretch));
        } catch (const std::runtime_error& error) {
            Fail(QString::fromUtf8(error.what()));
        }
        Join(std::move(stretch));
    }
}

std::optional<std::int64_t> VorbisOutput::JoinAt(const VorbisStretch& held,
                                                 const VorbisStretch& next,
                                                 std::int64_t earliest) const {
    return FindJoin(held.packets, held.inputEnd, next.packets, {next.start, next.samples},
                    longBlock_, earliest);
}

std::int64_t VorbisOutput::StepShift(const VorbisStretch& next) const {
    if (next.packets.size() < 3)
        return 0;
    const std::int64_t third = next.packets[2].end;
    for (const VorbisPacket& packet : held_->packets)
        if (packet.end >= third && packet.blockSize == longBlock_)
            return packet.end - third;
    return 0;
}

VorbisStretch VorbisOutput::InStep(VorbisStretch stretch,
                                   std::unique_ptr<VorbisEncoder>* goingOn) const {
    const std::int64_t shift = StepShift(stretch);
    VorbisStretch again;
    again.start = stretch.start + shift;
    again.samples.assign(stretch.samples.begin() + shift, stretch.samples.end());
    std::unique_ptr<VorbisEncoder> encoder = NewEncoder(again.start);
    // A piece at a time: a few tones on, the two encoders of the stretch mostly fall in
    // step, and from a packet both end in a silence the first encoding goes on as it was.
    // An encoder that goes on takes the whole again.
    const std::span<const float> samples = again.samples;
    const auto piece = static_cast<size_t>(InStepPieceBlocks * longBlock_);
    for (size_t at = 0; at < samples.size(); at += piece) {
        encoder->Encode(samples.subspan(at, std::min(piece, samples.size() - at)), again.packets);
        again.inputEnd =
            again.start + static_cast<std::int64_t>(std::min(at + piece, samples.size()));
        if (goingOn)
            continue;
        // Past the packets the held stretch joins to, which must be the new encoding's.
        if (const std::optional<std::int64_t> join = JoinAt(again, stretch, held_->inputEnd)) {
            std::erase_if(again.packets,
                          [join](const VorbisPacket& packet) { return packet.end > *join; });
            std::erase_if(stretch.packets,
                          [join](const VorbisPacket& packet) { return packet.end <= *join; });
            std::move(stretch.packets.begin(), stretch.packets.end(),
                      std::back_inserter(again.packets));
            again.inputEnd = stretch.inputEnd;
            return again;
        }
    }
    again.inputEnd = stretch.inputEnd;
    if (goingOn)
        *goingOn = std::move(encoder);
    else
        encoder->Finish(again.packets);
    return again;
}

void VorbisOutput::Join(VorbisStretch next) {
    if (held_) {
        const std::optional<std::int64_t> at = JoinAt(*held_, next);
        if (!at) {
            EncodeTheRestFromHeld(next);
            return;
        }
        for (const VorbisPacket& packet : held_->packets) {
            if (packet.end > *at)
                break;
            WritePacket(packet, false);
        }
        std::erase_if(next.packets, [at](const VorbisPacket& packet) { return packet.end <= *at; });
    }
    held_ = std::move(next);
}

void VorbisOutput::EncodeTheRestFromHeld(const VorbisStretch& next) {
    try {
        std::unique_ptr<VorbisEncoder> encoder = NewEncoder(held_->start);
        std::vector<VorbisPacket> packets;
        // Each stretch begins inside the one before it: the encoder takes each from where
        // the one before ended.
        std::int64_t reached = held_->start;
        const auto encode = [&](std::int64_t start, std::span<const float> samples) {
            const auto from = static_cast<size_t>(std::max<std::int64_t>(0, reached - start));
            if (from < samples.size())
                encoder->Encode(samples.subspan(from), packets);
            reached = std::max(reached, start + static_cast<std::int64_t>(samples.size()));
        };
        encode(held_->start, held_->samples);
        encode(next.start, next.samples);
        for (; !encoding_.empty(); encoding_.pop_front()) {
            const VorbisStretch later = encoding_.front().get();
            encode(later.start, later.samples);
        }
        encode(start_, cuts_->Waiting());
        cuts_->Clear();
        cut_.reset();
        // Up to the last packet written, its packets are those written.
        std::erase_if(packets,
                      [this](const VorbisPacket& packet) { return packet.end <= written_; });
        held_->packets = std::move(packets);
        held_->samples = {};
        streaming_ = std::move(encoder);
    } catch (const std::runtime_error& error) {
        Fail(QString::fromUtf8(error.what()));
    }
}

void VorbisOutput::StartStreaming() {
    JoinEncoded(true);
    // A stretch that did not join has handed the rest to one encoder already.
    if (streaming_)
        return;
    VorbisStretch next;
    next.start = start_;
    next.inputEnd = std::numeric_limits<std::int64_t>::max();
    next.samples = cuts_->Waiting();
    cuts_->Clear();
    cut_.reset();
    try {
        streaming_ = NewEncoder(next.start);
        streaming_->Encode(next.samples, next.packets);
        if (held_ && !JoinAt(*held_, next))
            next = InStep(std::move(next), &streaming_);
    } catch (const std::runtime_error& error) {
        Fail(QString::fromUtf8(error.what()));
    }
    Join(std::move(next));
    // No stretch follows to be joined.
    held_->samples = {};
    WriteHeld(false);
}

std::unique_ptr<WatchedReplacement> VorbisOutput::Complete() {
    Start();
    if (!streaming_) {
        Encode(cuts_->Waiting().size());
        cuts_->Clear();
        JoinEncoded(true);
    }
    // Also where a stretch that did not join handed the rest to one encoder.
    if (streaming_)
        streaming_->Finish(held_->packets);
    if (held_)
        WriteHeld(true);
    WritePages(true);
    return CompleteOutputFile(std::move(file_));
}

void VorbisOutput::WriteHeld(bool last) {
    const std::vector<VorbisPacket>& packets = held_->packets;
    for (size_t i = 0; i < packets.size(); ++i)
        WritePacket(packets[i], last && i + 1 == packets.size());
    held_->packets.clear();
}

void VorbisOutput::WritePacket(const VorbisPacket& packet, bool last) {
    ogg_packet written{};
    written.packet = const_cast<unsigned char*>(packet.bytes.data());
    written.bytes = static_cast<long>(packet.bytes.size());
    written.e_o_s = last;
    written.granulepos = packet.end;
    ogg_stream_packetin(&stream_, &written);
    written_ = packet.end;
    WritePages(false);
}

void VorbisOutput::WritePages(bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream_, &page) : ogg_stream_pageout(&stream_, &page)) {
        Append(page.header, page.header_len);
        Append(page.body, page.body_len);
    }
}

void VorbisOutput::Append(const unsigned char* bytes, long size) {
    file_->File().Write(QByteArrayView(reinterpret_cast<const char*>(bytes), size));
    ThrowIfWriteFailed(*file_);
}

void VorbisOutput::Fail(const QString& reason) {
    // A failed write is the cause whatever the encoder made of it.
    ThrowIfWriteFailed(*file_);
    throw FrameworkError(QStringLiteral("Failed to encode %1: %2").arg(path_, reason));
}
