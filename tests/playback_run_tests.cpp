// The playback run on its own, without a window: what it reports to its view and when,
// and which settings it reads at which moment, driven by a fake clock.
#include "support/FakeClock.h"
#include "support/RecordingSoundBuffer.h"
#include "support/ScriptedDialogs.h"

#include "app/PlaybackRun.h"
#include "platform/FrameworkError.h"
#include "settings/SettingsModel.h"
#include "sound/ToneOutput.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Records every report as "ms what", and can fail a bar as a picture of another kind does.
class RecordingView : public PlaybackView {
  public:
    // The clock is kept by reference, so it must outlive the view; the fixture owns both and
    // resets the view in TearDown.
    RecordingView(const FakeClock& clock, RunTone tone) : clock_(clock), tone_(tone) {}

    std::shared_ptr<const std::u32string> InputText() override { return text; }
    RunTone Tone() override { return tone_; }
    void ShowState(RunState state) override {
        // The state's numeric value picks the name, so this list must keep the order of RunState's
        // values.
        static const char* const names[] = {"idle", "playing", "paused"};
        Log(std::string("state ") + names[static_cast<int>(state)]);
    }
    void ShowStatus(const QString& status, bool progress) override {
        // The prefix is the one trace of the progress flag in the log: "progress 50% - …" against
        // "status Ready.".
        Log((progress ? "progress " : "status ") + status.toStdString());
    }
    void ClearPlayedText() override { Log("clear"); }
    void ShowPlayedText(const std::shared_ptr<const std::u32string>& played,
                        size_t count) override {
        Log("played " + std::to_string(count) + " of " + std::to_string(played->size()));
    }
    void FlushPlayedText() override { Log("flush"); }
    void MovePlayedCaretToEnd() override { Log("caret"); }
    void StartCodeImage(int width, const RowLayout& layout, Colour canvas) override {
        // The cursor starts at the indents, which is why the first bar is expected at 5,5.
        CursorX = layout.leftIndent;
        CursorY = layout.topIndent;
        Log("image " + std::to_string(width) + " canvas " + std::to_string(canvas));
    }
    void PaintBar(int x, int y, int width, int height, Colour colour) override {
        // This throws before logging, so a bar that fails leaves no "bar" line among the expected
        // reports.
        if (failBars)
            throw FrameworkError(QStringLiteral("Bitmap image is not valid"));
        Log("bar " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) +
            "x" + std::to_string(height) + " " + std::to_string(colour));
    }
    // Adds the symbol space alone, since PaintBar here leaves the cursor where it is. The second
    // bar at x 15 is 5 for the indent, 3 for the first dot's width, which is added outside this
    // view, and 7 from here.
    bool AdvanceCodeCursor(const RunWidths& widths) override {
        CursorX += widths.symbolSpace;
        Log("advance " + std::to_string(widths.symbolSpace));
        return false;
    }
    void WrapCodeRow(const RowLayout&, Colour) override { Log("wrap"); }

    // Starts as an empty string and not as a null pointer, so InputText has something to hand out
    // before a test sets its own text.
    std::shared_ptr<const std::u32string> text = std::make_shared<const std::u32string>();
    std::vector<std::string> log;
    bool failBars = false;

  private:
    void Log(const std::string& what) {
        // Times are whole milliseconds on the fake clock, counted from the clock's origin and not
        // from the start of a run. A test that runs several cases on one clock has to subtract
        // each case's start.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Elapsed()).count();
        log.push_back(std::to_string(ms) + " " + what);
    }

    const FakeClock& clock_;
    RunTone tone_;
};

class PlaybackRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock and the dialogs are installed as plain pointers to members of this fixture, so
        // TearDown has to take them out again before the fixture goes.
        SetAppClock(&clock);
        SetDialogs(&dialogs);
        std::string reason;
        output = ToneOutput::Open({}, reason);
        // A failed assertion here leaves SetUp, so AddVoice is not called on a null output, and
        // GoogleTest skips the test body but still runs TearDown.
        ASSERT_NE(output, nullptr) << "SDL's dummy driver: " << reason;
        // The output gets the same shared buffer the fixture keeps, so what a run asks of the
        // voice can be read back from `tone`.
        voice = output->AddVoice(tone);
    }
    void TearDown() override {
        // The run is built on the view, and the view carries a plain pointer to the output, so
        // each goes before what it uses. The clock and dialogs are uninstalled last, when none of
        // these is left to call them.
        run.reset();
        view.reset();
        output.reset();
        SetDialogs(nullptr);
        SetAppClock(nullptr);
    }

    // A run over `text` on the view, with the tone or silent.
    void Start(const std::u32string& text, bool sound = true) {
        view = std::make_unique<RecordingView>(clock,
                                               sound ? RunTone{output.get(), voice} : RunTone{});
        view->text = std::make_shared<const std::u32string>(text);
        run = std::make_unique<PlaybackRun>(*view, settings);
        // Go returns with the run still under way; the later steps happen as the test moves the
        // clock, so a caller can still schedule events before calling RunUntilIdle.
        run->Go();
    }

    // The tone's requests, with times in ms from `origin`.
    std::vector<std::string> Plays(Clock::TimePoint origin = {}) const {
        std::vector<std::string> plays;
        for (const RecordingSoundBuffer::Request& r : tone->requests) {
            std::string line = r.what;
            if (r.at)
                line += " at " + std::to_string(Ms(r.at->at - origin));
            if (r.length)
                line += " for " + std::to_string(Ms(*r.length));
            plays.push_back(line);
        }
        return plays;
    }

    static long long Ms(Clock::Duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }

    FakeClock clock;
    ScriptedDialogs dialogs;
    // The run is given this model itself, and a test changes it while the run is under way.
    SettingsModel settings;
    std::unique_ptr<ToneOutput> output;
    std::shared_ptr<RecordingSoundBuffer> tone = std::make_shared<RecordingSoundBuffer>();
    int voice = -1;
    std::unique_ptr<RecordingView> view;
    std::unique_ptr<PlaybackRun> run;
};

TEST_F(PlaybackRunTest, ReportsEachStepWhenTheOutputPlaysIt) {
    // The latency moves the reports tied to the sound: the bars come at 0 + 100 and 290 + 100, the
    // carets at 40 + 100 and 490 + 100. The advances stay at 290 and 740, where the letter pauses
    // end.
    tone->latency = 100ms;
    Start(U"et");
    clock.RunUntilIdle();
    // "e" is a 40 ms dot and the letter pause (to 290), "t" a 200 ms dash and the pause
    // (to 740); each is shown 100 ms after its time, and the next letter's tones went out
    // with the one before.
    EXPECT_EQ(view->log, (std::vector<std::string>{
                             "0 status Playing.",
                             "0 state playing",
                             "0 clear",
                             "0 image 589 canvas 16777215",
                             "100 progress 50% - Playing letter 1 of 2",
                             "100 played 1 of 2",
                             "100 bar 5,5 3x2 16711680",
                             "140 caret",
                             "290 advance 7",
                             "390 progress 100% - Playing letter 2 of 2",
                             "390 played 2 of 2",
                             "390 bar 15,5 8x2 16711680",
                             "590 caret",
                             "740 advance 7",
                             "740 flush",
                             "740 state idle",
                             "740 status Ready.",
                         }));
    // Requests carry the schedule's own times, without the latency: the second letter is due at 40
    // + 250 = 290, though its bar appears at 390.
    EXPECT_EQ(Plays(), (std::vector<std::string>{"play at 0 for 40", "play at 290 for 200"}));
    EXPECT_EQ(run->State(), RunState::Idle);
}

// Lines of the log that start with one of `kinds` ("bar", "advance"), without their times.
std::vector<std::string> Only(const std::vector<std::string>& log,
                              std::initializer_list<std::string> kinds) {
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        // Cuts off the time and the space after it, so "290 advance 7" becomes "advance 7".
        const std::string what = line.substr(line.find(' ') + 1);
        // Searching backwards from position 0 matches at the start of the line alone, and the
        // added space keeps a kind from matching a longer word.
        for (const std::string& kind : kinds)
            if (what.rfind(kind + " ", 0) == 0)
                lines.push_back(what);
    }
    return lines;
}

TEST_F(PlaybackRunTest, ReadsEachSettingAtItsMomentOfUse) {
    // "ee" keys its first dot at 0 and its second at 290; the setting changes during the
    // first dot, before its letter pause starts.
    struct Case {
        const char* name;
        Setting setting;
        int value;
        std::vector<std::string> plays;
        std::vector<std::string> bars;
    };
    // The second "e" is sent ahead at 290 for 40 before the change at 20 ms. A setting read once
    // per character makes the run cancel and send it again, even when, as with the dot's width,
    // the tone stays the same. A setting read at the run's start changes nothing: with a symbol
    // space of 20 read late, the next bar would move from 15 to 28.
    const std::vector<Case> cases = {
        {"the letter pause: at the run's start",
         Setting::LetterPause,
         1000,
         {"play at 0 for 40", "play at 290 for 40"},
         {"bar 5,5 3x2 16711680", "advance 7", "bar 15,5 3x2 16711680", "advance 7"}},
        {"a duration: once per character, the letter sent ahead sent again",
         Setting::DotLength,
         80,
         {"play at 0 for 40", "play at 290 for 40", "cancel at 290", "play at 290 for 80"},
         {"bar 5,5 3x2 16711680", "advance 7", "bar 15,5 3x2 16711680", "advance 7"}},
        {"a colour and a width of the keying: once per character",
         Setting::DotWidth,
         6,
         {"play at 0 for 40", "play at 290 for 40", "cancel at 290", "play at 290 for 40"},
         {"bar 5,5 3x2 16711680", "advance 7", "bar 15,5 6x2 16711680", "advance 7"}},
        {"the bar height: once per bar",
         Setting::LineHeight,
         4,
         {"play at 0 for 40", "play at 290 for 40"},
         {"bar 5,5 3x2 16711680", "advance 7", "bar 15,5 3x4 16711680", "advance 7"}},
        {"the cursor's advance: at the run's start",
         Setting::SymbolSpace,
         20,
         {"play at 0 for 40", "play at 290 for 40"},
         {"bar 5,5 3x2 16711680", "advance 7", "bar 15,5 3x2 16711680", "advance 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the default and puts it back at the end, so no case sees the value
        // another one set.
        settings.Set(c.setting, RowOf(c.setting).defaultValue);
        // The tone is shared by all cases and would still hold the last case's requests; the log
        // needs no clearing, as Start makes a new view.
        tone->requests.clear();
        const Clock::TimePoint start = clock.Now();
        Start(U"ee");
        // 20 ms lies inside the first 40 ms dot, after the first letter has read its settings and
        // before the second one does.
        clock.At(start + 20ms, [this, &c] { settings.Set(c.setting, c.value); });
        clock.RunUntilIdle();
        EXPECT_EQ(Plays(start), c.plays);
        EXPECT_EQ(Only(view->log, {"bar", "advance"}), c.bars);
        settings.Set(c.setting, RowOf(c.setting).defaultValue);
    }
}

TEST_F(PlaybackRunTest, PauseResumeStopAndAnErrorInThePicture) {
    struct Case {
        const char* name;
        // Each press is a time from the case's start and the method to call then.
        std::vector<std::pair<std::chrono::milliseconds, void (PlaybackRun::*)()>> presses;
        bool failBars;
        std::vector<std::string> reports; // the log after Go's own reports
        std::vector<std::string> plays;
        std::vector<ScriptedDialogs::Box> boxes;
    };
    // Paused at 20, the dot has 20 of its 40 ms left, so after resuming at 1000 the caret comes at
    // 1020 and the advance 250 ms later, at 1270. The rest of the dot is timed without a second
    // play request. In the error case the tone went out before the bar failed, so a "stop" must
    // follow it.
    const std::vector<Case> cases = {
        {"Pause in the tone, Resume plays the rest of the step, then the run ends",
         {{20ms, &PlaybackRun::PauseOrResume}, {1000ms, &PlaybackRun::PauseOrResume}},
         false,
         {"0 progress 100% - Playing letter 1 of 1", "0 played 1 of 1", "0 bar 5,5 3x2 16711680",
          "20 flush", "20 state paused", "20 status Process paused.", "1000 state playing",
          "1000 status Playing.", "1020 caret", "1270 advance 7", "1270 flush", "1270 state idle",
          "1270 status Ready."},
         {"play at 0 for 40", "stop"},
         {}},
        {"Stop ends the run at once and says so",
         {{20ms, &PlaybackRun::Stop}},
         false,
         {"0 progress 100% - Playing letter 1 of 1", "0 played 1 of 1", "0 bar 5,5 3x2 16711680",
          "20 flush", "20 state idle", "20 status Process stopped. Ready."},
         {"play at 0 for 40", "stop"},
         {}},
        {"a bar that cannot be painted ends the run through the error boxes",
         {},
         true,
         {"0 progress 100% - Playing letter 1 of 1", "0 played 1 of 1", "0 flush", "0 state idle",
          "0 status Ready."},
         {"play at 0 for 40", "stop"},
         {{"exception", "Bitmap image is not valid.", MsgDlgType::mtError},
          {"message", "Error playing morse code. - GoBtnClick()", MsgDlgType::mtError}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tone->requests.clear();
        dialogs.boxes.clear();
        const Clock::TimePoint start = clock.Now();
        view.reset();
        view = std::make_unique<RecordingView>(clock, RunTone{output.get(), voice});
        view->text = std::make_shared<const std::u32string>(U"e");
        view->failBars = c.failBars;
        run = std::make_unique<PlaybackRun>(*view, settings);
        // The presses are scheduled before Go, and each callback copies its method pointer, since
        // the loop variable is gone by the time it fires.
        for (const auto& [at, press] : c.presses)
            clock.At(start + at, [this, press = press] { (run.get()->*press)(); });
        run->Go();
        clock.RunUntilIdle();
        std::vector<std::string> reports;
        // The clock runs on from case to case, so log times are rebased to the case's start: with
        // a start at 1270, "1290 flush" becomes "20 flush".
        const long long offset = Ms(start - Clock::TimePoint());
        const std::vector<std::string> goReports = {"0 status Playing.", "0 state playing",
                                                    "0 clear", "0 image 589 canvas 16777215"};
        for (size_t i = 0; i < view->log.size(); ++i) {
            const std::string& line = view->log[i];
            const size_t space = line.find(' ');
            reports.push_back(std::to_string(std::stoll(line.substr(0, space)) - offset) +
                              line.substr(space));
        }
        std::vector<std::string> expected = goReports;
        expected.insert(expected.end(), c.reports.begin(), c.reports.end());
        EXPECT_EQ(reports, expected);
        EXPECT_EQ(Plays(start), c.plays);
        EXPECT_EQ(dialogs.boxes, c.boxes);
        // Whichever way the run ended, played out, stopped or failed, it must be idle again.
        EXPECT_EQ(run->State(), RunState::Idle);
    }
}

} // namespace
