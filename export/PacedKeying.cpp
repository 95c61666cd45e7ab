/*
 * Turns letters into tone edges by counting dots, letter gaps and word gaps as whole numbers and
 * converting the totals to a frame when an edge is needed. A gap is counted when the next letter
 * with a code arrives, so whitespace at either end of the text adds no time.
 */
#include "PacedKeying.h"

#include "engine/MorseAlphabet.h"

#include <cmath>

bool IsWordBreak(char32_t letter) {
    return IsSpaceLetter(letter) || letter == U'\r' || letter == U'\n' || letter == U'\t';
}

void PacedKeying::Key(char32_t letter, const ToneSink& tone) {
    if (IsWordBreak(letter)) {
        // Whitespace before the first keyed letter is dropped; repeated whitespace just sets the
        // flag again.
        wordBreak_ = letters_ > 0;
        return;
    }
    const std::string_view code = MorseCodeOf(letter);
    if (code.empty())
        return;
    if (letters_ > 0)
        ++(wordBreak_ ? elapsed_.wordGaps : elapsed_.letterGaps);
    wordBreak_ = false;
    ++letters_;
    for (size_t i = 0; i < code.size(); ++i) {
        if (i > 0)
            ++elapsed_.dots;
        // A dot and a dash keyed from zero sound over dots 0 to 1 and 2 to 5.
        const std::int64_t start = FrameOf(elapsed_);
        elapsed_.dots += code[i] == '.' ? 1 : 3;
        tone(start, FrameOf(elapsed_));
    }
}

std::int64_t PacedKeying::NextStartFrame() const {
    if (letters_ == 0)
        return 0;
    // A copy takes the gap that Key would add, so asking does not advance the count.
    Counts next = elapsed_;
    ++(wordBreak_ ? next.wordGaps : next.letterGaps);
    return FrameOf(next);
}

std::int64_t PacedKeying::EndFrame() const {
    if (letters_ == 0)
        return 0;
    Counts end = elapsed_;
    ++end.letterGaps;
    return FrameOf(end);
}

std::int64_t PacedKeying::FrameOf(const Counts& counts) const {
    const double seconds = static_cast<double>(counts.dots) * pace_.dot +
                           static_cast<double>(counts.letterGaps) * pace_.letterGap +
                           static_cast<double>(counts.wordGaps) * pace_.wordGap;
    return std::llround(seconds * rate_);
}
