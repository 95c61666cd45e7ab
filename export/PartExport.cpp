/*
 * Renders one part of the run into a sound file and, when asked for, caption files, each complete
 * but still temporary. The text is keyed again from the lead point the plan holds, which may lie
 * before the part's first frame. Letters go through the keyer to the mixer, and the rendered
 * blocks, trimmed to the part's frames, go on to the encoding thread. The parts share the run's
 * plan, its progress counters and its stop flag.
 */
#include "PartExport.h"

#include "EncodeThread.h"
#include "OfflineKeying.h"
#include "OutputFile.h"
#include "SoundOutput.h"
#include "platform/FrameworkError.h"
#include "sound/Mixer.h"
#include "sound/WaveFile.h"
#include "sound/WaveFormat.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// The flags the window loads the tone with.
constexpr std::uint32_t ToneFlags = BufferFrequencyControl | BufferPanControl | BufferVolumeControl;

// The part's captions, each complete in its temporary file.
CompleteFiles PartCaptions(const ExportRun& run, const PartPlan& part, const QString& path) {
    CompleteFiles files;
    const QString stem = path.chopped(QFileInfo(path).suffix().size() + 1);
    const int rate = run.request.rate;
    files.push_back(CompleteFile(stem + QStringLiteral(".vtt"),
                                 WebVttOf(run.plan.cues, part.start, part.end, rate)));
    files.push_back(CompleteFile(stem + QStringLiteral(".lrc"),
                                 LrcOf(run.plan.cues, part.start, part.end, rate)));
    return files;
}

} // namespace

QString PartPath(const QString& output, int number) {
    const QString suffix = QFileInfo(output).suffix();
    // Three digits at least: part 7 gives -007, part 1000 gives -1000.
    return QStringLiteral("%1-%2.%3")
        .arg(output.chopped(suffix.size() + 1))
        .arg(number, 3, 10, QLatin1Char('0'))
        .arg(suffix);
}

CompleteFiles ExportPart(const ExportRun& run, size_t number) {
    const ExportRequest& request = run.request;
    const PartPlan& part = run.plan.parts[number];
    const RunPoint& lead = part.lead;

    const Clock::TimePoint origin{};
    // The frame clock, the keyer and the count of rendered frames below all begin at this frame;
    // if they disagreed, the trim to the part would be shifted.
    const std::int64_t first = OfflineKeying::FrameBefore(lead.elapsed, request.rate);
    const auto mixer = std::make_shared<Mixer>(
        request.rate, 1, 0, std::make_unique<RunFrameClock>(request.rate, origin, first));
    const QString tonePath = request.toneFolder + QStringLiteral("Tone001.wav");
    const std::optional<WaveBuffer> tone =
        ReadWaveBuffer(tonePath.toStdString(), ToneFlags, mixer.get());
    if (!tone)
        throw FrameworkError(
            QStringLiteral("Error loading WAV sounds: cannot read %1").arg(tonePath));

    const QString path =
        request.split ? PartPath(request.output, static_cast<int>(number) + 1) : request.output;
    const std::unique_ptr<SoundOutput> output =
        OpenSoundOutput(path, request.format, request.rate, part.end - part.start, run.encoders);
    ExportTags tags = request.tags;
    if (request.split) {
        // A chapter is titled by its heading, a part cut by time by the whole's title.
        // The first part's heading is the text's first line, which the rule does not cut at.
        tags.track = QString::number(number + 1);
        tags.trackTotal = QString::number(run.plan.parts.size());
        if (!part.heading.isEmpty())
            tags.title = part.heading;
        else if (request.split->marker.isEmpty() && !request.tags.title.isEmpty())
            tags.title = QStringLiteral("%1, part %2").arg(request.tags.title, tags.track);
    }
    output->SetTags(tags);
    if (const std::optional<double> quality =
            request.quality ? request.quality : DefaultQuality(request.format))
        output->SetQuality(*quality);
    // Written before the sound is encoded: captions that cannot be written end the
    // export at once.
    CompleteFiles files;
    if (request.captions)
        files = PartCaptions(run, part, path);

    EncodeThread encoder([&output](std::span<const float> block) { output->Write(block); });
    std::int64_t rendered = first;
    OfflineKeying keyer(
        *mixer, *tone->buffer, origin, lead.elapsed, [&](std::span<const float> block) {
            // What sounds before the part only leaves the tone as the part finds it.
            const auto size = static_cast<std::int64_t>(block.size());
            // With a long part from frame 10000 and a block covering 8192 to 16383, from is 1808
            // and 6384 frames pass. A block wholly outside the part clamps both ends to the same
            // value and is dropped.
            const std::int64_t from = std::clamp<std::int64_t>(part.start - rendered, 0, size);
            const std::int64_t to = std::clamp<std::int64_t>(part.end - rendered, 0, size);
            rendered += size;
            if (to > from) {
                encoder.Write(
                    block.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from)));
                run.frames += to - from;
            }
        });
    const long long next =
        number + 1 < run.plan.parts.size() ? run.plan.parts[number + 1].first : run.plan.characters;
    // A copy, since keying advances it and the plan is shared with the other parts' threads.
    std::optional<PacedKeying> paced = lead.paced;
    const PacedKeying::ToneSink sound = [&](std::int64_t start, std::int64_t end) {
        keyer.PlayToneBetween(run.keying.pitch, start, end);
    };
    long long index = lead.pieceIndex;
    ForEachRunCharacter(run.text, lead.piece, [&](qsizetype, char32_t letter) {
        if (index == next || run.stop)
            return false;
        // The walk starts at the lead's piece; characters before the lead point are counted but
        // not keyed.
        if (index++ < lead.index)
            return true;
        if (paced) {
            paced->Key(letter, sound);
        } else {
            KeyLetter(letter, run.keying, keyer);
            keyer.Pause(run.letterPause);
        }
        // index is already one past this letter, so with first at 10, letter 10 counts and letter
        // 9, keyed only as lead-in, does not: the part before counts that one.
        if (index > part.first)
            ++run.characters;
        return true;
    });
    if (run.stop)
        return {};
    // Paced keying leaves the time at the end of the last tone, so without this move the closing
    // gap would be missing from the part.
    keyer.MoveTo(part.end);
    keyer.Finish();
    // Comes before Complete, as the encoding thread writes to the same output.
    encoder.Finish();
    files.insert(files.begin(), output->Complete());
    return files;
}
