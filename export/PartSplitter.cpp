/*
 * Decides, letter by letter, whether a new part starts, by marker lines, by a grid of minutes or
 * by both. The constructor turns the rules into character positions and frames, which Before
 * checks. Before needs every character in run order, as it carries its place from call to call.
 */
#include "PartSplitter.h"

#include "PacedKeying.h"

#include <QList>
#include <QStringView>
#include <cmath>

PartSplitter::PartSplitter(const SplitRule& rule, const QString& boxText, int rate) {
    if (rule.minutes > 0) {
        // At least one frame, or the loop in Before that moves the next cut on would never end.
        minuteFrames_ = std::max<std::int64_t>(1, std::llround(rule.minutes * 60 * rate));
        nextMinuteCut_ = minuteFrames_;
    }
    if (rule.marker.isEmpty())
        return;
    // The run holds each line break as two characters, a carriage return and a line feed.
    long long index = 0;
    for (QStringView line : QStringView(boxText).split(u'\n')) {
        if (index > 0 && line.startsWith(rule.marker)) {
            markerLines_.push_back(index);
            markerTexts_.push_back(line.trimmed().toString());
        }
        // Counts code points, as the run's letters are: after a first line "ab" the next begins at
        // 4.
        index += static_cast<long long>(line.toUcs4().size()) + 2;
    }
}

bool PartSplitter::Before(long long index, char32_t letter, std::int64_t frame) {
    bool due = false;
    QString heading;
    while (nextMarker_ < markerLines_.size() && markerLines_[nextMarker_] <= index) {
        if (markerLines_[nextMarker_] == index) {
            due = true;
            heading = markerTexts_[nextMarker_];
        }
        ++nextMarker_;
    }
    const bool wordStart = afterWordBreak_ && !IsWordBreak(letter);
    if (minuteFrames_ > 0 && wordStart && frame >= nextMinuteCut_) {
        due = true;
        // Steps past every mark already reached: with marks 1000 frames apart, a cut at 2500 makes
        // the next 3000.
        while (nextMinuteCut_ <= frame)
            nextMinuteCut_ += minuteFrames_;
    }
    afterWordBreak_ = IsWordBreak(letter);
    // A part holds at least one frame.
    if (!due || frame <= lastStart_)
        return false;
    lastStart_ = frame;
    heading_ = heading;
    return true;
}
