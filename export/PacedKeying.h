#pragma once

#include "CodePace.h"

#include <cstdint>
#include <functional>

// Whether `letter` parts words: a space, a tab or a line break.
bool IsWordBreak(char32_t letter);

// Places the elements of a text keyed at a CodePace on a grid of frames. Every edge is
// the nearest frame to its exact time, counted from the start, so each length is within
// one frame of the pace and a long text does not drift. Whitespace between letters makes
// one word gap; characters without a code key nothing.
class PacedKeying {
  public:
    using ToneSink = std::function<void(std::int64_t start, std::int64_t end)>;

    PacedKeying(const CodePace& pace, int rate) : pace_(pace), rate_(rate) {}

    // Keys `letter`, calling `tone` with the first frame of each element and the frame
    // after its last.
    void Key(char32_t letter, const ToneSink& tone);
    // The frame where the next letter would start.
    std::int64_t NextStartFrame() const;
    // The frame after the letter gap that follows the last letter: the run's length.
    std::int64_t EndFrame() const;

  private:
    // Whole counts of each kind of length so far: the time is computed from them at
    // once rather than summed, which would gather rounding errors.
    struct Counts {
        std::int64_t dots = 0; // dots, dashes as three and the gaps inside letters as one
        std::int64_t letterGaps = 0;
        std::int64_t wordGaps = 0;
    };
    std::int64_t FrameOf(const Counts& counts) const;

    CodePace pace_;
    int rate_;
    Counts elapsed_;
    std::int64_t letters_ = 0;
    bool wordBreak_ = false;
};
