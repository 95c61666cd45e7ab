/*
 * Turns repeated screen grabs into a timeline of what the window showed and when. Poll compares
 * each grab with the state kept from the one before and logs differences under one time stamp, so
 * the logs are in time order and no finer than the polling rhythm. Afterwards BarsOf finds the
 * bars in a row of shades, and Appearances and TextChanges search the logs for a given time span.
 * The logs keep growing from poll to poll, so one recorder can serve several runs, told apart by
 * their start and end times.
 */
#include "ScreenRecorder.h"

#include "SinkCapture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Where the main window's controls lie in its client area, in pixels.
constexpr int CodeBoxLeft = 15, CodeBoxTop = 232, CodeBoxWidth = 593;
constexpr int TextBoxLeft = 15, TextBoxTop = 128, TextBoxWidth = 593;
// The bars' row: inside the box's frame, the top indent and half of a 40-pixel bar.
constexpr int BarRowTop = CodeBoxTop + 28;
// The played text's first line, without the frame and the scroll bar.
constexpr int TextInset = 3, TextLineHeight = 20, ScrollBarWidth = 20;

Shade ShadeOf(std::uint32_t rgb) {
    struct Reference {
        std::uint32_t rgb;
        Shade shade;
    };
    static constexpr Reference references[] = {{0xFFFFFF, Shade::Canvas},
                                               {0x0000FF, Shade::Dot},
                                               {0x00FF00, Shade::Dash},
                                               {0xFF0000, Shade::Gap}};
    for (const Reference& reference : references) {
        int distance = 0;
        for (int shift : {0, 8, 16})
            distance =
                std::max(distance, std::abs(static_cast<int>((rgb >> shift) & 0xFF) -
                                            static_cast<int>((reference.rgb >> shift) & 0xFF)));
        // The largest difference of the three channels decides, which tolerates slightly altered
        // colours: 0x2010F0 is 15, 16 and 32 away from 0x0000FF, so it counts as Dot. The
        // references lie 255 apart in some channel, so at most one can match.
        if (distance < 48)
            return reference.shade;
    }
    return Shade::Other;
}

} // namespace

// The row starts as Other, so the first Poll logs a change for each column that shows a known
// shade.
ScreenRecorder::ScreenRecorder(Display* display, int left, int top)
    : bars_(std::make_unique<ScreenArea>(display, left + CodeBoxLeft, top + BarRowTop, CodeBoxWidth,
                                         1)),
      text_(std::make_unique<ScreenArea>(
          display, left + TextBoxLeft + TextInset, top + TextBoxTop + TextInset,
          TextBoxWidth - 2 * TextInset - ScrollBarWidth, TextLineHeight)),
      row_(CodeBoxWidth, Shade::Other) {}

void ScreenRecorder::Poll() {
    bars_->Grab();
    text_->Grab();
    // Taken after both grabs, so a logged change was on the screen by its time stamp, never later.
    const double at = MonotonicNow();
    for (int x = 0; x < bars_->Width(); ++x) {
        const Shade shade = ShadeOf(bars_->Pixel(x, 0));
        if (shade != row_[static_cast<size_t>(x)]) {
            row_[static_cast<size_t>(x)] = shade;
            changes_.push_back({at, x, shade});
        }
    }
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    const std::uint32_t background = text_->Pixel(0, 0);
    bool ink = false;
    for (int y = 0; y < text_->Height(); ++y)
        for (int x = 0; x < text_->Width(); ++x) {
            hash = (hash ^ text_->Pixel(x, y)) * 1099511628211ull;
            ink = ink || text_->Pixel(x, y) != background;
        }
    // Emptying the box at Go is no letter; a letter with a tone always leaves ink.
    if (hash != textHash_) {
        // Stored even when there is no ink, so the same letter drawn again after an emptying
        // counts as a new change.
        textHash_ = hash;
        if (ink)
            textChanges_.push_back(at);
    }
    // Zero means no earlier poll to measure from: the first one, or the first after PauseTiming.
    if (lastPoll_ > 0) {
        intervals_.push_back(at - lastPoll_);
        largestInterval_ = std::max(largestInterval_, at - lastPoll_);
    }
    lastPoll_ = at;
}

std::vector<Bar> ScreenRecorder::BarsOf(const std::vector<Shade>& row) {
    std::vector<Bar> bars;
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        const Shade shade = row[static_cast<size_t>(x)];
        if (shade == Shade::Canvas || shade == Shade::Other)
            continue;
        // A change of shade ends a bar even without canvas between: Dot, Dot, Dash gives columns 0
        // to 1 and 2 to 2.
        if (!bars.empty() && bars.back().last == x - 1 && bars.back().shade == shade)
            bars.back().last = x;
        else
            bars.push_back({x, x, shade});
    }
    return bars;
}

std::vector<double> ScreenRecorder::Appearances(const std::vector<Bar>& bars,
                                                const std::vector<Shade>& row, double start,
                                                double end) const {
    std::vector<double> lastChange(row.size(), 0);
    double firstChange = 0;
    for (const Change& change : changes_) {
        if (change.at <= start || change.at > end)
            continue;
        if (firstChange == 0)
            firstChange = change.at;
        if (change.shade == row[static_cast<size_t>(change.column)])
            lastChange[static_cast<size_t>(change.column)] = change.at;
    }
    std::vector<double> appearances;
    for (const Bar& bar : bars) {
        double at = end;
        // The bar's earliest column counts, but none before firstChange. With firstChange 10.2,
        // columns changed at 10.50 and 10.51 give 10.50; a column with no logged change holds 0
        // and gives 10.2.
        for (int x = bar.first; x <= bar.last; ++x)
            at = std::min(at, std::max(firstChange, lastChange[static_cast<size_t>(x)]));
        appearances.push_back(at);
    }
    return appearances;
}

std::vector<double> ScreenRecorder::TextChanges(double start, double end) const {
    std::vector<double> changes;
    for (double at : textChanges_)
        if (at > start && at <= end)
            changes.push_back(at);
    return changes;
}

double ScreenRecorder::MedianInterval() const {
    if (intervals_.empty())
        return 0;
    std::vector<double> sorted = intervals_;
    // Works on a copy, as nth_element reorders its input. For an even count this is the upper
    // middle value: the third smallest of four.
    std::ranges::nth_element(sorted, sorted.begin() + std::ssize(sorted) / 2);
    return sorted[sorted.size() / 2];
}

long ScreenRecorder::LateIntervals() const {
    return std::ranges::count_if(intervals_, [](double interval) { return interval > 0.002; });
}
