// The playback run on the main window: status texts, pause, stop, edits and errors,
// driven by a fake clock that clicks and types at chosen moments.
#include "support/AppFixture.h"
#include "support/OtherGraphic.h"
#include "support/RecordingSoundBuffer.h"

#include "app/Application.h"
#include "app/TMainForm.h"
#include "engine/CodeImage.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/SettingsModel.h"
#include "settings/TSettingsForm.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using namespace std::chrono_literals;

// Each test schedules its clicks and edits on the fake clock, then calls Run and looks at what was
// recorded: the status texts with their times, and the tone requests. No real time passes, so the
// times compared are exact.
class RunTest : public AppFixture {
  protected:
    struct Status {
        // Counted by NowMs, which goes on from one run to the next within a test. Tests with
        // several cases subtract the start of the case.
        long long ms;
        QString text;
        QString output; // the output box when the status was set
    };

    void SetUp() override {
        // Comes first, because the lines after it use the main window.
        AppFixture::SetUp();
        tone = InstallRecordingTone();
        QObject::connect(
            MainForm->StatusBar1, &TStatusBar::PanelTextSet,
            [this](int panel, const QString& text) {
                // Only panel 0 carries the state and progress of a run; the length of the text is
                // in panel 2.
                if (panel == 0)
                    statuses.push_back({NowMs(), text, MainForm->RichEdit2->toPlainText()});
            });
    }

    // Plays the text from Go until the clock has nothing left to do. Whatever is to happen during
    // the run must be scheduled before this call, and an edit scheduled so finds the text set
    // here.
    void Run(const QString& text) {
        MainForm->RichEdit1->setPlainText(text);
        MainForm->GoBtnClick();
        clock.RunUntilIdle();
    }

    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        for (const Status& s : statuses)
            texts.push_back(s.text);
        return texts;
    }

    // The caption is checked as well as the buttons' states, since a run that was stopped while
    // paused must not leave the button offering to resume.
    void ExpectIdle() const {
        EXPECT_TRUE(MainForm->GoBtn->isEnabled());
        EXPECT_FALSE(MainForm->StopBtn->isEnabled());
        EXPECT_FALSE(MainForm->PauseBtn->isEnabled());
        EXPECT_EQ(MainForm->PauseBtn->text(), "&Pause");
    }

    std::shared_ptr<RecordingSoundBuffer> tone;
    std::vector<Status> statuses;
};

TEST_F(RunTest, StatusTextsAndOutputOfAbc) {
    Run("abc");
    // The percentage is cut, not rounded: 2 of 3 gives 66. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Texts(), (std::vector<QString>{"Playing.", "33% - Playing letter 1 of 3",
                                             "66% - Playing letter 2 of 3",
                                             "100% - Playing letter 3 of 3", "Ready."}));
    // A letter's progress is set before the letter is added to the output: at "66% - Playing
    // letter 2 of 3" the box still holds only "a".
    EXPECT_EQ(statuses[2].output, "a");
    EXPECT_EQ(statuses[3].output, "ab");
    EXPECT_EQ(MainForm->RichEdit2->toPlainText(), "abc");
    EXPECT_EQ(MainForm->RichEdit2->textCursor().position(), 3) << "caret at the end";
    ExpectIdle();
}

TEST_F(RunTest, OneCharacterLongTextsAndEmptyText) {
    Run("e");
    EXPECT_EQ(Texts(),
              (std::vector<QString>{"Playing.", "100% - Playing letter 1 of 1", "Ready."}));
    // The list grows over all runs of a test, so it is emptied before each one whose indices are
    // used.
    statuses.clear();
    Run(QString(200, 't'));
    // Index 0 is "Playing.", so letter n is at index n. The first of 200 letters is half a percent
    // and shows as 0.
    EXPECT_EQ(statuses.at(1).text, "0% - Playing letter 1 of 200");
    EXPECT_EQ(statuses.at(200).text, "100% - Playing letter 200 of 200");
    statuses.clear();
    Run("");
    EXPECT_EQ(Texts(), (std::vector<QString>{"Playing.", "Ready."}));
    EXPECT_EQ(MainForm->StatusBar1->PanelText(2), "Length: 0 letters");
}

TEST_F(RunTest, TextsOfTenThousandCharactersOrMoreArePlayedAndShownWhole) {
    MainForm->SoundsLoaded = false;
    SettingsForm->LetterPauseEdit->SetValue(1);
    SettingsForm->DotDashPauseEdit->SetValue(1);
    // Six characters 2,000 times make 12,000, and more as the run counts them, because it takes
    // each line break as two.
    const QString text = QString("ab cd\n").repeated(2000);
    Run(text);
    EXPECT_EQ(statuses.back().text, "Ready.");
    EXPECT_EQ(MainForm->RichEdit2->toPlainText(), text);
}

TEST_F(RunTest, ALongParagraphCatchesUpInStepsAndIsShownWholeAtTheEnd) {
    MainForm->SoundsLoaded = false;
    SettingsForm->LetterPauseEdit->SetValue(1);
    SettingsForm->DotDashPauseEdit->SetValue(1);
    SettingsForm->SpacePauseEdit->SetValue(1);
    const QString text = QString("ab cd ").repeated(400); // one paragraph of 2,400
    // Counts the changes to the output's document, not its characters: an update that adds several
    // at once counts as one.
    int updates = 0;
    QObject::connect(MainForm->RichEdit2->document(), &QTextDocument::contentsChange,
                     [&updates] { ++updates; });
    Run(text);
    EXPECT_EQ(MainForm->RichEdit2->toPlainText(), text);
    // Character by character up to 1,000; past that a few times a second.
    EXPECT_GE(updates, 1000);
    // After 1,000 single characters 1,400 remain. They have to arrive in fewer than 200 updates,
    // so with about seven or more at a time.
    EXPECT_LT(updates, 1200);
}

TEST_F(RunTest, LineBreaksPlayAsTwoSilentCharacters) {
    // The run sees four characters: "e", CR, LF and "e". The output shows the break as a single
    // one again.
    Run("e\ne");
    EXPECT_EQ(MainForm->StatusBar1->PanelText(2), "Length: 4 letters");
    EXPECT_EQ(statuses.at(4).text, "100% - Playing letter 4 of 4");
    // Each of CR and LF is followed by the letter pause and a cursor advance.
    EXPECT_EQ(CursorX, 5 + 3 + 7 + 7 + 7 + 3 + 7);
    EXPECT_EQ(MainForm->RichEdit2->toPlainText(), "e\ne");
}

TEST_F(RunTest, PauseSilencesAtOnceAndResumePlaysTheRestOfTheStep) {
    // The same button pauses at 10 ms, inside the 40 ms dot of "a", and resumes at 5,000.
    clock.At(clock.Now() + 10ms, [] { MainForm->PauseBtn->click(); });
    clock.At(clock.Now() + 5000ms, [] { MainForm->PauseBtn->click(); });
    Run("ab");
    EXPECT_EQ(Texts(),
              (std::vector<QString>{"Playing.", "50% - Playing letter 1 of 2", "Process paused.",
                                    "Playing.", "100% - Playing letter 2 of 2", "Ready."}));
    EXPECT_EQ(statuses[2].ms, 10);
    // The two tones of "a" went out at its start, and the four of "b" after them. The
    // dot is cut at the pause and the rest cancelled with it; after Resume the 30 ms
    // left of the dot pass in silence, then the gap, and the dash is sent again on a new
    // schedule, and "b" with the letter pause before it.
    const Clock::TimePoint origin = clock.Now() - clock.Elapsed();
    // Only the kinds are compared first: two tones of "a" and four of "b", the stop, then the dash
    // of "a" and the four of "b" again, twelve in all.
    std::vector<std::string> requests;
    for (const auto& request : tone->requests)
        requests.push_back(request.what);
    EXPECT_EQ(requests, (std::vector<std::string>{"play", "play", "play", "play", "play", "play",
                                                  "stop", "play", "play", "play", "play", "play"}));
    ASSERT_EQ(tone->requests.size(), 12u);
    // The dot had 30 ms left and the gap takes 100, so the dash is due at 5000 + 30 + 100 = 5130.
    EXPECT_EQ(tone->requests[7].at->at, origin + 5130ms);
    EXPECT_NE(tone->requests[7].at->schedule, tone->requests[0].at->schedule);
    // "b" begins when the dash of 200 ms and the letter pause of 250 have passed, at 5580. The
    // pause moved the rest of the run as a whole and shortened nothing.
    EXPECT_EQ(statuses[4].ms, 5130 + 200 + 250);
    ExpectIdle();
}

TEST_F(RunTest, StopWhilePausedEndsAtOnce) {
    clock.At(clock.Now() + 10ms, [] { MainForm->PauseBtn->click(); });
    // Stop has to work without a Resume before it, and the run ends at the moment of the click.
    clock.At(clock.Now() + 1000ms, [] { MainForm->StopBtn->click(); });
    Run("ab");
    EXPECT_EQ(Texts(), (std::vector<QString>{"Playing.", "50% - Playing letter 1 of 2",
                                             "Process paused.", "Process stopped. Ready."}));
    EXPECT_EQ(statuses.back().ms, 1000);
    ExpectIdle();
}

TEST_F(RunTest, StopMidCharacterSilencesItAtOnceAndKeysNothingMore) {
    clock.At(clock.Now() + 10ms, [] { MainForm->StopBtn->click(); });
    Run("0a");
    EXPECT_EQ(Texts().back(), "Process stopped. Ready.");
    EXPECT_EQ(statuses.back().ms, 10);
    // The five dashes of "0" went out at its start, and the two tones of "a" after
    // them; the stop silences the first dash and cancels the rest.
    ASSERT_EQ(tone->requests.size(), 8u);
    // Seven tones were sent ahead, five for "0" and two for "a", so the stop is the eighth request
    // and nothing follows it.
    EXPECT_EQ(tone->requests[7].what, "stop");
    EXPECT_EQ(CursorX, 5 + 8) << "only the first dash's bar";
    ExpectIdle();
}

TEST_F(RunTest, StopDuringTheLastCharacterStillReportsTheStop) {
    // "e" takes 40 + 250 ms, so the dash of "t" sounds from 290 to 490 and the click falls inside
    // it. Progress already says 100%, yet the run must not end as if it had finished by itself.
    clock.At(clock.Now() + 400ms, [] { MainForm->StopBtn->click(); });
    Run("et");
    EXPECT_EQ(Texts().back(), "Process stopped. Ready.");
    EXPECT_EQ(Texts().at(Texts().size() - 2), "100% - Playing letter 2 of 2");
}

TEST_F(RunTest, EditsDuringARunTakeEffectFromTheNextCharacter) {
    struct Case {
        const char* name;
        QString text;
        std::function<void()> edit;
        std::vector<QString> statuses;
        QString output;
    };
    // Each edit comes at 10 ms, while the first letter is keyed. The run keeps its position and
    // counts against the new length: after "abc" becomes "xyz12" the next letter is 2 of 5, which
    // is 40%. When the text is cleared no next letter exists, so the run ends with "Ready." and
    // the output keeps its "a".
    const std::vector<Case> cases = {
        {"cleared",
         "abc",
         [] { MainForm->RichEdit1->clear(); },
         {"Playing.", "33% - Playing letter 1 of 3", "Ready."},
         "a"},
        {"appended",
         "ab",
         [] {
             MainForm->RichEdit1->moveCursor(QTextCursor::End);
             MainForm->RichEdit1->insertPlainText("c");
         },
         {"Playing.", "50% - Playing letter 1 of 2", "66% - Playing letter 2 of 3",
          "100% - Playing letter 3 of 3", "Ready."},
         "abc"},
        {"replaced",
         "abc",
         [] { MainForm->RichEdit1->setPlainText("xyz12"); },
         {"Playing.", "33% - Playing letter 1 of 3", "40% - Playing letter 2 of 5",
          "60% - Playing letter 3 of 5", "80% - Playing letter 4 of 5",
          "100% - Playing letter 5 of 5", "Ready."},
         "xyz12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        clock.After(10ms, c.edit);
        Run(c.text);
        EXPECT_EQ(Texts(), c.statuses);
        EXPECT_EQ(MainForm->RichEdit2->toPlainText(), c.output);
    }
}

TEST_F(RunTest, TheNextLetterIsSentAheadAndSentAgainWhenAnEditChangedIt) {
    // "ab": the tones of "a" go out at 0, and those of "b" after them, to sound from 590.
    // An edit at 400 lands while "b" waits; "b" is read again at 590, and only tones of
    // a letter it changed are cancelled and sent anew.
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::vector<std::string> requests; // after the tones of "a": what, ms sent, ms due
        std::uint32_t pitch;               // of the last tone
    };
    // "b" is a dash and three dots: 590 + 200 + 100 gives 890, and each dot of 40 with its gap of
    // 100 adds 140. All four are sent at 0, together with the tones of "a".
    const std::vector<std::string> b = {"play 0 590", "play 0 890", "play 0 1030", "play 0 1170"};
    const auto then = [](std::vector<std::string> first, const std::vector<std::string>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    // At 590 the run starts "b" and sends the letter after it ahead. An appended "e" is due at
    // 1170 + 40 + 250 = 1460, and the tones of "b" stay untouched. When the letter or its pitch
    // has changed, a single cancel from 590 on takes back all four tones before the new ones are
    // sent.
    const std::vector<Case> cases = {
        {"no edit", [] {}, b, 11000},
        {"text after it",
         [] {
             MainForm->RichEdit1->moveCursor(QTextCursor::End);
             MainForm->RichEdit1->insertPlainText("e");
         },
         then(b, {"play 590 1460"}), 11000},
        {"the letter replaced", [] { MainForm->RichEdit1->setPlainText("ae"); },
         then(b, {"cancel 590 590", "play 590 590"}), 11000},
        {"the pitch changed", [] { SettingsForm->PitchEdit->SetValue(12000); },
         then(b,
              {"cancel 590 590", "play 590 590", "play 590 890", "play 590 1030", "play 590 1170"}),
         12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsForm->PitchEdit->SetValue(11000);
        tone->requests.clear();
        // The clock is not set back between the cases, so times are taken from here.
        const Clock::TimePoint start = clock.Now();
        clock.After(400ms, c.edit);
        Run("ab");
        const auto ms = [start](Clock::TimePoint t) {
            return std::to_string(
                std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count());
        };
        std::vector<std::string> requests;
        // Starts at 2 to pass over the dot and dash of "a", which are the same in every case.
        for (size_t i = 2; i < tone->requests.size(); ++i)
            requests.push_back(tone->requests[i].what + " " + ms(tone->requests[i].sentAt) + " " +
                               ms(tone->requests[i].at->at));
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(tone->requests.back().frequency, c.pitch);
    }
}

TEST_F(RunTest, AReplacedTextRebuildsTheOutputFromItsBeginning) {
    clock.After(10ms, [] { MainForm->RichEdit1->setPlainText("xyz"); });
    Run("abc");
    // The text was replaced at 10 ms, but the output follows only when the run shows its next
    // letter, so at the second status it still holds the old "a".
    EXPECT_EQ(statuses.at(2).output, "a");
    // The box was built again from the new text up to the second letter, including the "x",
    // although "a" was keyed in its place.
    EXPECT_EQ(statuses.at(3).output, "xy");
}

TEST_F(RunTest, APictureOfAnotherKindEndsTheRunThroughItsErrorPath) {
    // The picture is exchanged while "a" is being keyed, so the failure comes when the run next
    // draws on it.
    clock.After(10ms, [] { MainForm->Image1->SetGraphic(std::make_unique<OtherGraphic>()); });
    Run("ab");
    // Two boxes are expected in this order: the exception's own text, then the message of the run
    // that it ended.
    EXPECT_EQ(
        dialogs.boxes,
        (std::vector<ScriptedDialogs::Box>{
            {"exception", "Can only modify an image if it contains a bitmap.", MsgDlgType::mtError},
            {"message", "Error playing morse code. - GoBtnClick()", MsgDlgType::mtError}}));
    EXPECT_EQ(Texts().back(), "Ready.") << "the ended run's progress is not left in panel 0";
    ExpectIdle();
}

TEST_F(RunTest, PitchPreviewSoundsAfterARunEndedByItself) {
    // The preview is recorded apart from the run's tone, so requests for one cannot be mistaken
    // for the other's.
    const auto preview = InstallRecordingPreview();
    Run("e");
    MainForm->PreviewTone(11100, 120);
    ASSERT_EQ(preview->requests.size(), 1u);
    EXPECT_EQ(preview->requests[0].frequency, 11100u);
    EXPECT_FALSE(preview->requests[0].at.has_value()) << "at once";
    EXPECT_EQ(preview->requests[0].length, 120ms);
}

TEST_F(RunTest, APreviewDuringARunSoundsWholeOnItsOwnVoiceAndLeavesTheRunsTonesAlone) {
    const auto preview = InstallRecordingPreview();
    // Changing the pitch in the settings sounds a preview of 120 ms. At 50 ms it falls inside the
    // first dash, which lasts until 200.
    clock.After(50ms, [] { SettingsForm->PitchEdit->SetValue(11100); });
    Run("tt");
    ASSERT_EQ(preview->requests.size(), 1u);
    EXPECT_EQ(preview->requests[0].length, 120ms);
    EXPECT_EQ(preview->requests[0].frequency, 11100u);
    // The second dash went out ahead at the old pitch, and is sent again at its start.
    ASSERT_EQ(tone->requests.size(), 4u);
    EXPECT_EQ(tone->requests[0].frequency, 11000u) << "the sounding dash keeps its pitch";
    EXPECT_EQ(tone->requests[0].length, 200ms);
    // The requests are the first dash, the second sent ahead, its cancellation, and the second
    // again at the new pitch.
    EXPECT_EQ(tone->requests[2].what, "cancel");
    EXPECT_EQ(tone->requests[3].frequency, 11100u) << "the next character takes the new pitch";
    // The preview held the window thread from 50 to 170 ms, inside the dash: the
    // second dash is still on time.
    EXPECT_EQ(tone->requests[3].at->at - tone->requests[0].at->at, 450ms);
}

TEST_F(RunTest, StopThenGoInOneEventLeavesExactlyOneRunWhichStopStops) {
    // Both clicks come in one event, so Go is pressed before the clock can move on from the Stop.
    clock.After(20ms, [] {
        MainForm->StopBtn->click();
        MainForm->GoBtn->click();
    });
    clock.After(350ms, [] { MainForm->StopBtn->click(); });
    Run("eee");
    // The new run starts at once, from the beginning, until the second Stop ends it in
    // its second letter.
    EXPECT_EQ(Texts(), (std::vector<QString>{
                           "Playing.", "33% - Playing letter 1 of 3", "Process stopped. Ready.",
                           "Playing.", "33% - Playing letter 1 of 3", "66% - Playing letter 2 of 3",
                           "Process stopped. Ready."}));
    // Index 3 is the second "Playing.", at the very moment of the two clicks.
    EXPECT_EQ(statuses[3].ms, 20);
    std::vector<long long> plays;
    for (const auto& request : tone->requests) {
        // Leaves out the stops. Taking the tone's distance from now off the present time gives its
        // due time on the scale of NowMs.
        if (request.what == "play")
            plays.push_back(NowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(
                                          clock.Now() - request.at->at)
                                          .count());
    }
    // Each run sends its next letter with the one it keys: the first at 0, then 290; the
    // second at 20, then 310, and at 310 the third, for 600.
    EXPECT_EQ(plays, (std::vector<long long>{0, 290, 20, 310, 600}));
    EXPECT_EQ(tone->requests.back().what, "stop") << "no tone after the last Stop, which "
                                                     "cancels what was sent ahead";
    ExpectIdle();
}

TEST_F(RunTest, ControlsTakeEffectTheMomentTheyArePressed) {
    struct Press {
        // Counted from the start of the case. Presses with the same time happen in the order they
        // are listed, on which "Stop then Go" depends.
        std::chrono::milliseconds at;
        std::function<void()> action;
    };
    struct Case {
        const char* name;
        QString text;
        int dotLength; // ms
        std::vector<Press> presses;
        std::vector<std::pair<long long, QString>> statuses; // ms, text
    };
    const auto stop = [] { MainForm->StopBtn->click(); };
    const auto go = [] { MainForm->GoBtn->click(); };
    const auto pause = [] { MainForm->PauseBtn->click(); };
    // The first case presses at 100 ms, when the dot of 40 is over and only the letter pause is
    // left, and the new run ends at 100 + 40 + 250 = 390. In the others a dot of 5,000 ms shows
    // that a click does not wait for the end of the tone.
    const std::vector<Case> cases = {
        {"Stop then Go in the last letter's pause starts the new run",
         "e",
         40,
         {{100ms, stop}, {100ms, go}},
         {{0, "Playing."},
          {0, "100% - Playing letter 1 of 1"},
          {100, "Process stopped. Ready."},
          {100, "Playing."},
          {100, "100% - Playing letter 1 of 1"},
          {100 + 40 + 250, "Ready."}}},
        {"Stop during a 5 s element changes the status at once",
         "ee",
         5000,
         {{1000ms, stop}},
         {{0, "Playing."}, {0, "50% - Playing letter 1 of 2"}, {1000, "Process stopped. Ready."}}},
        {"Pause during a 5 s element, then Stop",
         "e",
         5000,
         {{1000ms, pause}, {3000ms, stop}},
         {{0, "Playing."},
          {0, "100% - Playing letter 1 of 1"},
          {1000, "Process paused."},
          {3000, "Process stopped. Ready."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, since the value stays in the settings form and the first case needs
        // 40 again whatever ran before.
        SettingsForm->DotLengthEdit->SetValue(c.dotLength);
        const long long start = NowMs();
        statuses.clear();
        for (const Press& press : c.presses)
            clock.After(press.at, press.action);
        Run(c.text);
        std::vector<std::pair<long long, QString>> seen;
        for (const Status& status : statuses)
            seen.emplace_back(status.ms - start, status.text);
        EXPECT_EQ(seen, c.statuses);
        ExpectIdle();
    }
}

TEST_F(RunTest, AStalledWindowThreadMovesOnlyTheTonesNotYetSent) {
    // "aaa": dot 40, gap 100, dash 200, letter pause 250 ms. Each case stalls the
    // window thread once; every tone keeps its length. A letter's tones go out at its
    // start with the next letter's: they sound on through a stall, and only a stall
    // past the time of a tone not yet sent lengthens the silence before that tone.
    struct Case {
        const char* name;
        std::chrono::milliseconds at;
        std::chrono::milliseconds length;
        std::vector<long long> starts; // ms
    };
    // A letter takes 40 + 100 + 200 + 250 = 590 ms. The first two letters are sent at 0, the third
    // when the second starts, at 590. A stall from 10 to 1010 delays that sending but ends before
    // the third is due at 1180, so nothing moves. One until 2010 ends too late: the third letter
    // starts then, and its dash follows 140 ms later.
    const std::vector<Case> cases = {
        {"no stall", 0ms, 0ms, {0, 140, 590, 730, 1180, 1320}},
        {"in a tone, ending within the silence after it",
         200ms,
         300ms,
         {0, 140, 590, 730, 1180, 1320}},
        {"in a gap", 60ms, 300ms, {0, 140, 590, 730, 1180, 1320}},
        {"in the letter pause", 400ms, 500ms, {0, 140, 590, 730, 1180, 1320}},
        {"a second long, in a tone", 10ms, 1000ms, {0, 140, 590, 730, 1180, 1320}},
        {"two seconds long, in a tone", 10ms, 2000ms, {0, 140, 590, 730, 2010, 2150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tone->requests.clear();
        const Clock::TimePoint start = clock.Now();
        // Scheduled before the run starts, so it counts from the same moment as the tones. The
        // case without a stall schedules nothing.
        if (c.length > 0ms)
            clock.After(c.at, [this, c] { clock.Stall(c.length); });
        Run("aaa");
        std::vector<long long> starts;
        for (const auto& request : tone->requests)
            starts.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(request.at->at - start)
                    .count());
        EXPECT_EQ(starts, c.starts);
        ASSERT_EQ(tone->requests.size(), 6u);
        // "a" is a dot and a dash, so even indices are dots of 40 ms and odd ones dashes of 200.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(tone->requests[i].length, i % 2 ? 200ms : 40ms);
    }
}

TEST_F(RunTest, ThePictureShowsEachLetterWhenTheOutputPlaysIt) {
    // "e": a dot of 40 ms keyed at 0, then the letter pause to 290; "ee" keys its
    // second dot at 290 and ends at 580. The output plays each moment `latency` late.
    struct Probe {
        long long ms;
        int painted; // columns of the code image's row that are not canvas
        QString output;
        QString status;
    };
    struct Case {
        const char* name;
        QString text;
        std::chrono::milliseconds latency;
        std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> presses;
        std::vector<Probe> probes;
        std::vector<std::pair<long long, QString>> statuses; // ms, text
    };
    const auto stop = [] { MainForm->StopBtn->click(); };
    const auto pause = [] { MainForm->PauseBtn->click(); };
    // The probes stand 1 ms before and after the moment of a change, never on it, so the order of
    // events at the same time does not matter. With 500 ms of latency the second dot, keyed at
    // 290, would be heard at 790, but the run ends at 580 and shows it then, just before "Ready.".
    const std::vector<Case> cases = {
        {"no latency: shown as it is keyed",
         "e",
         0ms,
         {},
         {{1, 3, "e", "100% - Playing letter 1 of 1"}},
         {{0, "Playing."}, {0, "100% - Playing letter 1 of 1"}, {290, "Ready."}}},
        {"150 ms: bar, letter and progress when heard and not before",
         "e",
         150ms,
         {},
         {{149, 0, "", "Playing."}, {151, 3, "e", "100% - Playing letter 1 of 1"}},
         {{0, "Playing."}, {150, "100% - Playing letter 1 of 1"}, {290, "Ready."}}},
        {"Stop shows what waits at once, then says so",
         "e",
         150ms,
         {{100ms, stop}},
         {{99, 0, "", "Playing."}, {101, 3, "e", "Process stopped. Ready."}},
         {{0, "Playing."},
          {100, "100% - Playing letter 1 of 1"},
          {100, "Process stopped. Ready."}}},
        {"Pause shows what waits at once, then says so",
         "e",
         150ms,
         {{100ms, pause}, {1000ms, stop}},
         {{99, 0, "", "Playing."}, {101, 3, "e", "Process paused."}},
         {{0, "Playing."},
          {100, "100% - Playing letter 1 of 1"},
          {100, "Process paused."},
          {1000, "Process stopped. Ready."}}},
        {"the end of the run shows what waits, in order, before Ready",
         "ee",
         500ms,
         {},
         {{499, 0, "", "Playing."},
          {501, 3, "e", "50% - Playing letter 1 of 2"},
          {579, 3, "e", "50% - Playing letter 1 of 2"},
          {581, 6, "ee", "Ready."}},
         {{0, "Playing."},
          {500, "50% - Playing letter 1 of 2"},
          {580, "100% - Playing letter 2 of 2"},
          {580, "Ready."}}},
    };
    // Counts the columns along the row of the code image where the colour is not the canvas
    // colour. A dot is 3 columns wide, so "ee" gives 6.
    const auto painted = [] {
        int columns = 0;
        for (int x = 0; x < MainForm->Image1->width(); ++x)
            columns += MainForm->Image1->Pixel(x, CursorY) != ProgramSettings().CanvasColour();
        return columns;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the run, which must hold back bar, letter and progress by this much while it
        // goes on sending tones on time.
        tone->latency = c.latency;
        const long long start = NowMs();
        statuses.clear();
        for (const auto& [at, action] : c.presses)
            clock.After(at, action);
        std::vector<Probe> seen;
        // The expected 0 and empty output at the first probe of a later case also show that a new
        // run clears what the last one left.
        for (const Probe& probe : c.probes)
            clock.After(std::chrono::milliseconds(probe.ms), [&seen, &painted, probe, start, this] {
                seen.push_back({NowMs() - start, painted(), MainForm->RichEdit2->toPlainText(),
                                MainForm->StatusBar1->PanelText(0)});
            });
        Run(c.text);
        // An assertion, because the loop below reads the expected probes by the index of those
        // seen.
        ASSERT_EQ(seen.size(), c.probes.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(seen[i].ms);
            EXPECT_EQ(seen[i].painted, c.probes[i].painted);
            EXPECT_EQ(seen[i].output, c.probes[i].output);
            EXPECT_EQ(seen[i].status, c.probes[i].status);
        }
        // The probes cannot tell two texts set in the same millisecond apart. The recorded list
        // can: at 100 ms the progress has to come first and the stop after it.
        std::vector<std::pair<long long, QString>> texts;
        for (const Status& status : statuses)
            texts.emplace_back(status.ms - start, status.text);
        EXPECT_EQ(texts, c.statuses);
        ExpectIdle();
    }
}

} // namespace
