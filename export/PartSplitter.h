#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Where an export is cut into parts; neither: one file.
struct SplitRule {
    double minutes = 0; // a part ends at the first word gap after every so many minutes
    QString marker;     // a part starts at each line that begins with it
};

// Finds the frames where parts start while the run is keyed without sound. A part cut
// after so many minutes starts with the first element of the next word; one cut at a
// marker line starts with that line's first character.
class PartSplitter {
  public:
    // `boxText`: the text as the run walks it, for its marker lines; `rate`: frames a second.
    PartSplitter(const SplitRule& rule, const QString& boxText, int rate);

    // Before the run keys its character `index`, `letter`, which would start at `frame`:
    // whether a new part starts with it.
    bool Before(long long index, char32_t letter, std::int64_t frame);
    // The marker line the last part Before started began with, as a heading: none for a
    // part cut by time.
    const QString& Heading() const { return heading_; }

  private:
    std::vector<long long> markerLines_; // run characters that begin a marker line
    std::vector<QString> markerTexts_;   // and those lines, trimmed
    QString heading_;
    size_t nextMarker_ = 0;
    std::int64_t minuteFrames_ = 0; // 0: no cut by time
    std::int64_t nextMinuteCut_ = 0;
    bool afterWordBreak_ = false;
    std::int64_t lastStart_ = 0;
};
