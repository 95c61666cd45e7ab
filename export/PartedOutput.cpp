#include "PartedOutput.h"

#include <QFileInfo>
#include <algorithm>

PartedOutput::PartedOutput(const ExportRequest& request, std::vector<std::int64_t> partStarts,
                           std::int64_t frames, bool split)
    : request_(request), split_(split) {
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
        if (written_ == PartEnd()) {
            output_->Commit();
            ++part_;
            OpenPart();
        }
        const auto count =
            static_cast<size_t>(std::min<std::int64_t>(PartEnd() - written_, samples.size()));
        output_->Write(samples.first(count));
        samples = samples.subspan(count);
        written_ += static_cast<std::int64_t>(count);
    }
}

void PartedOutput::Commit() {
    output_->Commit();
}

void PartedOutput::OpenPart() {
    const int number = static_cast<int>(part_) + 1;
    const QString path = split_ ? PartPath(request_.output, number) : request_.output;
    output_.reset();
    output_ = std::make_unique<SoundFileOutput>(path, request_.format, request_.rate,
                                                PartEnd() - bounds_[part_]);
    ExportTags tags = request_.tags;
    if (split_)
        tags.track = QString::number(number);
    output_->SetTags(tags);
}

std::int64_t PartedOutput::PartEnd() const {
    return bounds_[part_ + 1];
}
