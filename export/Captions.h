#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// A word as it sounds: from the first frame of its first element to the frame after its
// last, in the run's frames.
struct WordCue {
    std::int64_t first = 0;
    std::int64_t end = 0;
    QString text;
};

// Gathers the words of a run while it is keyed; a word without an element that sounds
// gets no cue.
class WordCues {
  public:
    // The run's next character, before it is keyed.
    void Letter(char32_t letter);
    // An element of the character being keyed sounds from frame `start` to `end`.
    void Element(std::int64_t start, std::int64_t end);
    // The cues of the whole run, once it is keyed.
    std::vector<WordCue> Take();

  private:
    void EndWord();

    std::vector<WordCue> cues_;
    WordCue word_;
    bool sounded_ = false;
};

// The cues from `cues` that start in frames `first` to `end` of the run, as a WebVTT file
// and as LRC lyrics, their times counted from `first` to the millisecond.
QByteArray WebVttOf(std::span<const WordCue> cues, std::int64_t first, std::int64_t end, int rate);
QByteArray LrcOf(std::span<const WordCue> cues, std::int64_t first, std::int64_t end, int rate);
