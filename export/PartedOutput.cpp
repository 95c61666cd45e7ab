/*
 * Splits one continuous stream of samples into consecutive sound files, finishing each before the
 * next is opened. The frames written so far are compared with a list of bounds to find where a
 * part ends, and the part index selects the path, track number and caption range alike. The
 * request and the cues are held by reference, so both must outlive this object, and Commit must
 * follow the last Write to finish the final part.
 */
#include "PartedOutput.h"

#include "platform/FrameworkError.h"

#include <QFileInfo>
#include <algorithm>

PartedOutput::PartedOutput(const ExportRequest& request, std::vector<std::int64_t> partStarts,
                           std::int64_t frames, std::span<const WordCue> cues)
    : request_(request), cues_(cues) {
    // Part p runs from bounds_[p] to bounds_[p + 1]: starts 100 and 250 in a run of 400 frames
    // give 0, 100, 250, 400.
    bounds_.push_back(0);
    bounds_.insert(bounds_.end(), partStarts.begin(), partStarts.end());
    bounds_.push_back(frames);
    OpenPart();
}

QString PartedOutput::PartPath(const QString& output, int number) {
    const QString suffix = QFileInfo(output).suffix();
    return QStringLiteral("%1-%2.%3")
        .arg(output.chopped(suffix.size() + 1))
        .arg(number, 3, 10, QLatin1Char('0'))
        .arg(suffix);
}

void PartedOutput::Write(std::span<const float> samples) {
    while (!samples.empty()) {
        // The switch waits for a further sample, so the last part stays open for Commit. The
        // samples must not total more than the run's frames, as no bound follows the last.
        if (written_ == PartEnd()) {
            CommitPart();
            ++part_;
            OpenPart();
        }
        // With 90 frames written, a part end at 100 and 64 samples to go, 10 finish this part and
        // 54 go to the next.
        const auto count =
            static_cast<size_t>(std::min<std::int64_t>(PartEnd() - written_, samples.size()));
        output_->Write(samples.first(count));
        samples = samples.subspan(count);
        written_ += static_cast<std::int64_t>(count);
    }
}

void PartedOutput::Commit() {
    CommitPart();
}

void PartedOutput::CommitPart() {
    output_->Commit();
    if (!request_.captions)
        return;
    // The path and the caption range both depend on part_, so this must run before part_ is
    // advanced.
    const QString path = PartPath();
    const QString stem = path.chopped(QFileInfo(path).suffix().size() + 1);
    const std::int64_t first = bounds_[part_];
    for (const auto& [extension, text] :
         {std::pair{".vtt", WebVttOf(cues_, first, PartEnd(), request_.rate)},
          std::pair{".lrc", LrcOf(cues_, first, PartEnd(), request_.rate)}}) {
        const QString captions = stem + QLatin1String(extension);
        if (const ReplaceStatus status = ReplaceFile(captions, text);
            status != ReplaceStatus::Replaced)
            throw FrameworkError(ReplaceFailureMessage(captions, status));
    }
}

QString PartedOutput::PartPath() const {
    return request_.split ? PartPath(request_.output, static_cast<int>(part_) + 1)
                          : request_.output;
}

void PartedOutput::OpenPart() {
    // Ends the old output before the new one is constructed; assignment alone would have both
    // alive at once.
    output_.reset();
    output_ = std::make_unique<SoundFileOutput>(PartPath(), request_.format, request_.rate,
                                                PartEnd() - bounds_[part_]);
    // A copy takes the track number, leaving the request's own tags as they were for the next
    // part.
    ExportTags tags = request_.tags;
    if (request_.split)
        tags.track = QString::number(part_ + 1);
    output_->SetTags(tags);
    if (request_.quality)
        output_->SetQuality(*request_.quality);
}

std::int64_t PartedOutput::PartEnd() const {
    return bounds_[part_ + 1];
}
