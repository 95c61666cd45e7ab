#pragma once

#include "XSession.h"

#include <memory>
#include <vector>

// What a pixel of the code image's bar row shows: the bars are painted in colours of
// their own (dot, dash, gap) on the canvas.
enum class Shade { Canvas, Dot, Dash, Gap, Other };

// A bar found on the code image: its first and last column and its shade.
struct Bar {
    int first;
    int last;
    Shade shade;
};

// Reads the main window's code image (one row of pixels through the bars) and the
// played text's first line at every Poll, and records when each column of the row
// changed and when the text changed, on the monotonic clock.
class ScreenRecorder {
  public:
    // `left`, `top`: the main window's client area on the screen.
    ScreenRecorder(Display* display, int left, int top);

    void Poll();
    // Polls stop for a while (keys are typed): the pause is no gap in the polling.
    void PauseTiming() { lastPoll_ = 0; }

    // The row as it is now, and the bars on it from left to right.
    const std::vector<Shade>& Row() const { return row_; }
    static std::vector<Bar> BarsOf(const std::vector<Shade>& row);
    // When each of `bars` (as `row` shows them at `end`) appeared after `start`: the
    // last time a column of the bar changed to its shade, or the first change of the
    // row after `start` (the image is set up and the first bar painted at once, which
    // leaves a bar where the last run had the same one unchanged).
    std::vector<double> Appearances(const std::vector<Bar>& bars, const std::vector<Shade>& row,
                                    double start, double end) const;
    // When the played text changed to a text with ink, between `start` and `end`.
    std::vector<double> TextChanges(double start, double end) const;

    // The polls' rhythm: the median and the largest interval, seconds, and how many
    // intervals were longer than 2 ms.
    double MedianInterval() const;
    double LargestInterval() const { return largestInterval_; }
    long LateIntervals() const;

  private:
    struct Change {
        double at;
        int column;
        Shade shade;
    };
    std::unique_ptr<ScreenArea> bars_;
    std::unique_ptr<ScreenArea> text_;
    std::vector<Shade> row_;
    std::vector<Change> changes_;
    std::uint64_t textHash_ = 0;
    std::vector<double> textChanges_;
    double lastPoll_ = 0;
    double largestInterval_ = 0;
    std::vector<double> intervals_;
};
