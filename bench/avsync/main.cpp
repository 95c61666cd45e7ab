// Measures how the main window's picture keeps time with its sound, from outside, as a
// user meets it: the program runs on an X display and plays through a sound server
// whose pipe sink is read here. Every bar of the code image and every letter added to
// the played text is timed against the onset of its element at the server (a tone bar
// against its tone, a gap bar against the silence it starts, a letter against its
// first tone), and the keys Go, Pause, Resume and Stop against the sound they start or
// end. All times are taken on CLOCK_MONOTONIC.
//
//   av_sync_probe FIFO
//
// FIFO is the pipe sink's (16-bit stereo at 48000 Hz); DISPLAY names the display, where
// the program has been started with a program folder whose Settings.dat keys at 20 wpm
// (a dot of 60 ms) with a 700 Hz tone, and paints dots blue, dashes green and gaps red,
// 40 pixels high, on white.
#include "ScreenRecorder.h"
#include "SinkCapture.h"
#include "XSession.h"
#include "engine/MorseAlphabet.h"
#include "support/ToneEdges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr double ToneHz = 700;
constexpr const char* RunText = "PARIS PARIS";
// Long tones for the keys: Stop and Pause land on a tone that would sound 180 ms more.
constexpr const char* KeyText = "TTTTTTTTTTTTTTTTTTTT";
// Its tones start every 360 ms of the run's schedule: a dash and the letter pause.
constexpr double KeyTextTonePeriod = 0.360;
// The program closes its stream after 3 s of silence.
constexpr double ClosedStreamWait = 3.5;
constexpr int KeyRepeats = 5;
constexpr double MedianGoal = 0.005, LargestGoal = 0.017, KeyGoal = 0.050;

// Where the text box and its contents are, in the main window's client area.
constexpr int InputBoxX = 115, InputBoxY = 54;

// The tones heard, on the clock: where each rose and fell, seconds.
struct Edges {
    std::vector<double> rises;
    std::vector<double> falls;
    std::vector<double> breaks; // where a tone broke off for less than BreakLength
};

// Half the shortest silence of a run (a dot, 60 ms): a shorter one is the output running
// dry inside a tone (a loaded machine), which is counted and bridged so that the elements
// still match.
constexpr double BreakLength = 0.030;

Edges EdgesOf(const ToneEdges& found, const SinkCapture& capture, long long first) {
    Edges edges;
    const auto time = [&](double frame) {
        return capture.TimeOfFrame(static_cast<double>(first) + frame);
    };
    for (size_t i = 0; i < found.rises.size(); ++i) {
        const double rise = time(found.rises[i]);
        if (!edges.falls.empty() && rise - edges.falls.back() < BreakLength) {
            edges.breaks.push_back(edges.falls.back());
            edges.falls.pop_back();
        } else {
            edges.rises.push_back(rise);
        }
        if (i < found.falls.size())
            edges.falls.push_back(time(found.falls[i]));
    }
    return edges;
}

// What a run of a text shows: every bar in order, and the letters that have tones.
struct Expected {
    struct BarOf {
        Shade shade;
        int tone;      // the tone whose onset (a tone bar) or end (a gap bar) it marks
        size_t letter; // its letter's place in the text
    };
    std::vector<BarOf> bars;
    std::vector<int> letterTones; // the first tone of each letter that has tones
    std::vector<size_t> letters;  // those letters' places in the text
    int tones = 0;
};

Expected ExpectedOf(const std::string& text) {
    Expected expected;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string_view code = MorseCodeOf(static_cast<char32_t>(text[i]));
        if (code.empty())
            continue;
        expected.letterTones.push_back(expected.tones);
        expected.letters.push_back(i);
        for (size_t e = 0; e < code.size(); ++e) {
            if (e > 0)
                expected.bars.push_back({Shade::Gap, expected.tones - 1, i});
            expected.bars.push_back({code[e] == '.' ? Shade::Dot : Shade::Dash, expected.tones, i});
            ++expected.tones;
        }
    }
    return expected;
}

struct KeyStroke {
    enum Kind { GoClosed, GoOpen, Pause, Resume, Stop, End } kind;
    double at;
};

// One line of the summary: offsets of one kind in one run, seconds.
struct Summary {
    std::string run;
    std::string what;
    std::vector<double> offsets;
};

double Median(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::ranges::sort(values);
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Ms(double seconds) {
    return seconds * 1000;
}

class Bench {
  public:
    explicit Bench(const std::string& fifo) : capture_(fifo, Rate) {}

    int Run();

  private:
    struct RunResult {
        std::string name;
        double go = 0, end = 0;
        std::vector<Shade> row;
        bool finished = false;
    };

    // Polls the screen every millisecond until `done` or `seconds` have passed.
    bool WaitFor(const std::function<bool()>& done, double seconds);
    void Sleep(double seconds) {
        WaitFor([] { return false; }, seconds);
    }
    // Whether nothing has sounded for `seconds`, counting from the window's appearance
    // (the program opens its stream as it starts).
    bool QuietFor(double seconds) const {
        return MonotonicNow() - std::max(capture_.LastSoundAt(), shownAt_) > seconds;
    }
    void EnterText(const char* text);
    RunResult PlayRun(const std::string& name, const Expected& expected);
    void ReportRun(const RunResult& run, const Expected& expected, const Edges& edges,
                   std::vector<Summary>& summaries) const;
    void ReportRig() const;

    SinkCapture capture_;
    XSession x_;
    std::unique_ptr<ScreenRecorder> screen_;
    int left_ = 0, top_ = 0;
    double shownAt_ = 0;
    double nextPoll_ = 0;
};

bool Bench::WaitFor(const std::function<bool()>& done, double seconds) {
    const double until = MonotonicNow() + seconds;
    screen_->PauseTiming();
    for (;;) {
        screen_->Poll();
        if (done())
            return true;
        const double now = MonotonicNow();
        if (now >= until)
            return false;
        nextPoll_ = std::max(nextPoll_ + 0.001, now);
        const double whole = std::floor(nextPoll_);
        const timespec at{static_cast<time_t>(whole), static_cast<long>((nextPoll_ - whole) * 1e9)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
}

void Bench::EnterText(const char* text) {
    x_.Click(left_ + InputBoxX, top_ + InputBoxY);
    Sleep(0.05);
    x_.Press("a", XSession::Modifier::Control);
    x_.Type(text);
    Sleep(0.1);
}

// Presses Go and waits for the run's end: all its tones heard, all its bars painted,
// and the sound quiet for 0.4 s.
Bench::RunResult Bench::PlayRun(const std::string& name, const Expected& expected) {
    RunResult run;
    run.name = name;
    const int before = capture_.TonesStarted();
    run.go = x_.Press("g", XSession::Modifier::Alt);
    run.finished = WaitFor(
        [&] {
            return capture_.TonesStarted() - before >= expected.tones && QuietFor(0.4) &&
                   ScreenRecorder::BarsOf(screen_->Row()).size() >= expected.bars.size();
        },
        20);
    run.end = MonotonicNow();
    run.row = screen_->Row();
    return run;
}

std::vector<double> Within(const std::vector<double>& times, double start, double end) {
    std::vector<double> within;
    for (double t : times)
        if (t > start && t <= end)
            within.push_back(t);
    return within;
}

void Bench::ReportRun(const RunResult& run, const Expected& expected, const Edges& edges,
                      std::vector<Summary>& summaries) const {
    const std::vector<Bar> bars = ScreenRecorder::BarsOf(run.row);
    const std::vector<double> shown = screen_->Appearances(bars, run.row, run.go, run.end);
    const std::vector<double> letters = screen_->TextChanges(run.go, run.end);
    const std::vector<double> rises = Within(edges.rises, run.go, run.end);
    const std::vector<double> falls = Within(edges.falls, run.go, run.end);
    const size_t breaks = Within(edges.breaks, run.go, run.end).size();
    std::printf("\n%s", run.name.c_str());
    if (breaks)
        std::printf(" (the sound broke off inside a tone %zu times, for less than %.0f ms)", breaks,
                    Ms(BreakLength));
    std::printf("\n");
    bool coloured = bars.size() == expected.bars.size();
    for (size_t i = 0; coloured && i < bars.size(); ++i)
        coloured = bars[i].shade == expected.bars[i].shade;
    const bool whole = run.finished && coloured && std::ssize(rises) == expected.tones &&
                       std::ssize(falls) == expected.tones &&
                       letters.size() == expected.letters.size();
    if (!whole) {
        std::printf("  not measured: found %zu bars (of %zu, in the expected colours: %s), %zu "
                    "tone onsets and %zu ends (of %d), %zu text changes (of %zu)%s\n",
                    bars.size(), expected.bars.size(), coloured ? "yes" : "no", rises.size(),
                    falls.size(), expected.tones, letters.size(), expected.letters.size(),
                    run.finished ? "" : "; the run did not end in 20 s");
        std::printf("  the tones heard (onset after Go, length, ms):");
        for (size_t i = 0; i < rises.size(); ++i)
            std::printf(" %.0f/%.0f", Ms(rises[i] - run.go),
                        i < falls.size() ? Ms(falls[i] - rises[i]) : NAN);
        std::printf("\n");
        return;
    }
    Summary barSummary{run.name, "bars", {}};
    Summary textSummary{run.name, "played text", {}};
    for (size_t l = 0; l < expected.letters.size(); ++l) {
        const size_t place = expected.letters[l];
        const double text = letters[l] - rises[static_cast<size_t>(expected.letterTones[l])];
        textSummary.offsets.push_back(text);
        std::printf("  %c  text %+6.1f  bars", RunText[place], Ms(text));
        for (size_t b = 0; b < bars.size(); ++b) {
            const Expected::BarOf& bar = expected.bars[b];
            if (bar.letter != place)
                continue;
            const auto tone = static_cast<size_t>(bar.tone);
            const double onset = bar.shade == Shade::Gap ? falls[tone] : rises[tone];
            barSummary.offsets.push_back(shown[b] - onset);
            const char* kind = bar.shade == Shade::Gap   ? "gap"
                               : bar.shade == Shade::Dot ? "dot"
                                                         : "dsh";
            std::printf("  %s %+6.1f", kind, Ms(shown[b] - onset));
        }
        std::printf("\n");
    }
    summaries.push_back(barSummary);
    summaries.push_back(textSummary);
}

void ReportSummaries(const std::vector<Summary>& summaries) {
    std::printf("\n%-36s %5s %11s %12s %7s  %s\n", "picture - onset (ms)", "count", "median |o|",
                "largest |o|", "mean", "goal: median |o| <= 5, every |o| <= 17");
    for (const Summary& summary : summaries) {
        std::vector<double> magnitudes;
        double sum = 0;
        for (double o : summary.offsets) {
            magnitudes.push_back(std::abs(o));
            sum += o;
        }
        const double median = Median(magnitudes);
        const double largest = *std::ranges::max_element(magnitudes);
        const std::string label = summary.run + ", " + summary.what;
        std::printf("%-36s %5zu %11.1f %12.1f %+7.1f  %s\n", label.c_str(), summary.offsets.size(),
                    Ms(median), Ms(largest), Ms(sum / static_cast<double>(summary.offsets.size())),
                    median <= MedianGoal && largest <= LargestGoal ? "met" : "missed");
    }
}

// The silence a run paused at `pause` still owes on Resume: what was left of the paused
// step, and the letter pause after it when that was a tone (whose rest is not played).
// The run's schedule started at `go`; the keys reach the program equally late.
double OwedOnResume(double go, double pause) {
    const double paused = pause - go;
    return std::ceil(paused / KeyTextTonePeriod) * KeyTextTonePeriod - paused;
}

// Each key's response: from the press to the first tone onset (Go, Resume) or to the
// last tone end (Pause, Stop) before the next press; for Resume, less the silence the
// run still owed.
void ReportKeys(const std::vector<KeyStroke>& presses, const Edges& edges) {
    struct Row {
        KeyStroke::Kind kind;
        const char* label;
        bool toTone;
        const char* goal;
    };
    static constexpr Row rows[] = {
        {KeyStroke::GoClosed, "Go, stream closed -> tone", true, "<= 50 ms"},
        {KeyStroke::GoOpen, "Go, stream open -> tone", true, "<= 50 ms"},
        {KeyStroke::Pause, "Pause -> silence", false, "<= 50 ms"},
        {KeyStroke::Resume, "Resume -> tone, less owed silence", true, "<= 50 ms"},
        {KeyStroke::Stop, "Stop -> silence", false, "<= 50 ms"},
    };
    std::printf("\n%-36s %5s %11s %12s %7s  %s\n", "key -> sound at the server (ms)", "count",
                "median", "least", "most", "goal");
    for (const Row& row : rows) {
        std::vector<double> times;
        for (size_t i = 0; i + 1 < presses.size(); ++i) {
            if (presses[i].kind != row.kind)
                continue;
            const std::vector<double> edgesBetween =
                Within(row.toTone ? edges.rises : edges.falls, presses[i].at, presses[i + 1].at);
            if (edgesBetween.empty())
                continue;
            double time = (row.toTone ? edgesBetween.front() : edgesBetween.back()) - presses[i].at;
            // A round presses Go, then Pause, then Resume.
            if (row.kind == KeyStroke::Resume && i >= 2)
                time -= OwedOnResume(presses[i - 2].at, presses[i - 1].at);
            times.push_back(time);
        }
        if (times.empty()) {
            std::printf("%-36s     0  (no sound followed)\n", row.label);
            continue;
        }
        const double median = Median(times);
        std::printf("%-36s %5zu %11.1f %12.1f %7.1f  %s%s\n", row.label, times.size(), Ms(median),
                    Ms(*std::ranges::min_element(times)), Ms(*std::ranges::max_element(times)),
                    row.goal, median <= KeyGoal ? ": met" : ": missed");
    }
}

void Bench::ReportRig() const {
    const SinkCapture::Figures sink = capture_.RigFigures();
    std::printf("\nThe rig:\n");
    std::printf("  the screen was read every %.2f ms (%ld gaps over 2 ms, the longest %.1f ms): "
                "a picture is timed\n  up to one reading late;\n",
                Ms(screen_->MedianInterval()), screen_->LateIntervals(),
                Ms(screen_->LargestInterval()));
    std::printf("  a key press reached the X server within %.2f ms of its time;\n",
                Ms(x_.LongestPress()));
    std::printf(
        "  the sink's blocks (%lld frames, %.1f ms, through a %d-byte pipe) arrived from %.2f "
        "ms (the earliest),\n  %.2f ms (1st percentile) to %.2f ms (99th) after their first "
        "frame's play time;\n  frames are placed by their number from the median lateness "
        "of the next second;\n  %.0f frames were lost;\n",
        sink.typicalFrames, Ms(static_cast<double>(sink.typicalFrames) / Rate), sink.pipeBytes,
        Ms(sink.earliest), Ms(sink.p1Late), Ms(sink.p99Late), sink.lostFrames);
    std::printf("  onsets and ends are the tone's half-amplitude crossings.\n");
}

int Bench::Run() {
    if (!x_.FindWindow("Dorvane", 30, left_, top_)) {
        std::fprintf(stderr, "av_sync: the program's window did not appear\n");
        return 1;
    }
    shownAt_ = MonotonicNow();
    screen_ = std::make_unique<ScreenRecorder>(x_.Get(), left_, top_);
    EnterText(RunText);

    std::vector<RunResult> runs;
    const Expected expected = ExpectedOf(RunText);
    WaitFor([&] { return QuietFor(ClosedStreamWait); }, 10);
    runs.push_back(PlayRun("run on a closed stream", expected));
    // The last tone ended 0.4 s ago: the stream is open.
    runs.push_back(PlayRun("run on an open stream", expected));

    // Each round: Go on a closed stream, Pause on its second tone, Resume, Stop on the
    // second tone after it, Go on the open stream, Stop on its second tone.
    EnterText(KeyText);
    std::vector<KeyStroke> presses;
    const auto press = [&](KeyStroke::Kind kind, const char* key) {
        presses.push_back({kind, x_.Press(key, XSession::Modifier::Alt)});
    };
    const auto tonesSince = [&](int count) -> std::function<bool()> {
        const int before = capture_.TonesStarted();
        return [this, before, count] { return capture_.TonesStarted() - before >= count; };
    };
    for (int round = 0; round < KeyRepeats; ++round) {
        WaitFor([&] { return QuietFor(ClosedStreamWait); }, 10);
        auto tones = tonesSince(2);
        press(KeyStroke::GoClosed, "g");
        WaitFor(tones, 3);
        press(KeyStroke::Pause, "p");
        WaitFor([&] { return QuietFor(0.3); }, 3);
        tones = tonesSince(2);
        press(KeyStroke::Resume, "r");
        WaitFor(tones, 3);
        press(KeyStroke::Stop, "o");
        WaitFor([&] { return QuietFor(0.3); }, 3);
        tones = tonesSince(2);
        press(KeyStroke::GoOpen, "g");
        WaitFor(tones, 3);
        press(KeyStroke::Stop, "o");
    }
    WaitFor([&] { return QuietFor(0.5); }, 3);
    presses.push_back({KeyStroke::End, MonotonicNow()});

    // The tones of everything played, placed on the clock.
    long long first = 0;
    const std::vector<float> frames = capture_.Frames(runs.front().go - 1, MonotonicNow(), first);
    const ToneEdges found = FindToneEdges(frames, Rate, ToneHz);
    const Edges edges = EdgesOf(found, capture_, first);

    std::printf("Picture against sound: \"%s\" at 20 wpm (a dot of 60 ms, a %g Hz tone)\n", RunText,
                ToneHz);
    std::printf("Offsets are the picture's time minus the sound's onset at the server, in "
                "ms; negative: the picture is early.\n");
    std::vector<Summary> summaries;
    for (const RunResult& run : runs)
        ReportRun(run, expected, edges, summaries);
    ReportSummaries(summaries);
    ReportKeys(presses, edges);
    ReportRig();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: av_sync_probe FIFO\n");
        return 2;
    }
    try {
        Bench bench(argv[1]);
        return bench.Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "av_sync: %s\n", error.what());
        return 1;
    }
}
