// Letter keying and the code image on the main window, with a fake clock.
#include "support/AppFixture.h"
#include "support/RecordingSoundBuffer.h"

#include "app/TMainForm.h"
#include "engine/CodeImage.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "settings/TSettingsForm.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace std::chrono_literals;

// The tests key either a whole text through Run or one character through PlayLetter, let the fake
// clock run until nothing is pending, then compare three traces: the pixels painted, the waits
// begun and the tone requests recorded. An empty run comes first in many of them, to give a blank
// picture with the cursor at 5, 5.
class KeyingTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        tone = InstallRecordingTone();
    }

    // Plays `text` as a whole run.
    void Run(const QString& text) {
        MainForm->RichEdit1->setPlainText(text);
        MainForm->GoBtnClick();
        // Go only starts the run; its timed steps happen as the fake clock moves, so the results
        // are complete only after this.
        clock.RunUntilIdle();
    }

    // These are the lengths asked for, not the time that passed: a 200 ms wait cut short after 50
    // ms still counts as 200.
    std::vector<long long> WaitLengths() const {
        std::vector<long long> lengths;
        for (const FakeClock::Wait& wait : clock.Waits())
            lengths.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(wait.deadline - wait.start)
                    .count());
        return lengths;
    }

    // The colour of each pixel of row y from x0 to x1 - 1, as the bar colours painted.
    std::vector<Colour> Row(int y, int x0, int x1) const {
        std::vector<Colour> row;
        for (int x = x0; x < x1; ++x)
            row.push_back(MainForm->Image1->Pixel(x, y));
        return row;
    }

    std::shared_ptr<RecordingSoundBuffer> tone;
};

TEST_F(KeyingTest, LetterAPaintsItsBarsAndSoundsItsTones) {
    Run("");
    SettingsForm->DotWidthEdit->SetValue(3);
    SettingsForm->DotDashSpaceEdit->SetValue(3);
    SettingsForm->DashWidthEdit->SetValue(8);
    // Red gaps can be told from the white of unpainted pixels.
    SettingsForm->FillImage(0, 0, RgbColour(255, 0, 0), *SettingsForm->SpaceImage);
    CursorX = 5;
    CursorY = 5;
    clock.ClearWaits();
    MainForm->PlayLetter(U'A');
    clock.RunUntilIdle();

    // 5 + 3 (dot) + 3 (gap) + 8 (dash) = 19. PlayLetter alone adds no space after the letter; a
    // run does.
    EXPECT_EQ(CursorX, 19);
    const Colour b = Blue;
    const Colour r = RgbColour(255, 0, 0);
    // Columns 5 to 7 are the dot, 8 to 10 the gap, 11 to 18 the dash, and 19 is the first one left
    // unpainted.
    const std::vector<Colour> bars = {b, b, b, r, r, r, b, b, b, b, b, b, b, b, White};
    EXPECT_EQ(Row(5, 5, 20), bars);
    EXPECT_EQ(Row(6, 5, 20), bars);
    EXPECT_EQ(Row(7, 5, 20), std::vector<Colour>(15, White));
    // Dot 40 ms, gap 100 ms, dash 200 ms, and no gap after the dash.
    EXPECT_EQ(WaitLengths(), (std::vector<long long>{40, 100, 200}));
    // Each tone goes out with its length: its stop needs no request of its own.
    ASSERT_EQ(tone->requests.size(), 2u);
    EXPECT_EQ(tone->requests[0].what, "play");
    EXPECT_EQ(tone->requests[0].frequency, 11000u);
    EXPECT_EQ(tone->requests[0].length, 40ms);
    EXPECT_EQ(tone->requests[1].length, 200ms);
    EXPECT_EQ(tone->volume, 0) << "full volume: 0 hundredths of a decibel";
}

TEST_F(KeyingTest, SpaceAndCharactersWithoutEntry) {
    Run("");
    clock.ClearWaits();
    const int x = CursorX;
    MainForm->PlayLetter(U' ');
    clock.RunUntilIdle();
    // Keyed alone, a space is a single silent wait: the cursor stays and no tone is requested.
    EXPECT_EQ(WaitLengths(), std::vector<long long>{200});
    for (char32_t c : std::u32string(U"\r\n\t#~%\u00E0\u4E2D")) {
        clock.ClearWaits();
        MainForm->PlayLetter(c);
        clock.RunUntilIdle();
        EXPECT_TRUE(clock.Waits().empty());
    }
    EXPECT_EQ(CursorX, x);
    EXPECT_TRUE(tone->requests.empty());
}

TEST_F(KeyingTest, WithoutSoundTonesTakeNoTimeAndAStopEndsTheLetterAtOnce) {
    Run("");
    struct Case {
        const char* name;
        bool soundsLoaded;
        std::chrono::milliseconds stopAt; // 0: no stop during the character
        std::vector<long long> waits;
        std::vector<std::string> requests;
        int advance; // pixels the cursor moves
    };
    // The digit 0 is five dashes of 8 pixels with four gaps of 3, so it moves the cursor by 52.
    // Without sound only the four gaps of 100 ms are waited for. A stop at 50 ms falls inside the
    // first dash, whose bar is already painted, hence the advance of 8.
    const std::vector<Case> cases = {
        {"no sound", false, 0ms, {100, 100, 100, 100}, {}, 5 * 8 + 4 * 3},
        // A stop during the first dash silences it and keys nothing more.
        {"stop during the first tone", true, 50ms, {200}, {"play", "stop"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainForm->SoundsLoaded = c.soundsLoaded;
        tone->requests.clear();
        clock.ClearWaits();
        // The stop is scheduled before the letter starts, so that it falls due while the clock
        // runs through the first tone.
        if (c.stopAt > 0ms)
            clock.After(c.stopAt, [] { MainForm->StopBtn->Click(); });
        // The cursor is not put back between cases, so the advance is measured from where this one
        // starts.
        const int x = CursorX;
        MainForm->PlayLetter(U'0');
        clock.RunUntilIdle();
        EXPECT_EQ(WaitLengths(), c.waits);
        std::vector<std::string> requests;
        for (const auto& request : tone->requests)
            requests.push_back(request.what);
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(CursorX, x + c.advance);
    }
}

TEST_F(KeyingTest, BarHeightIsReadForEveryBar) {
    Run("");
    SettingsForm->LineHeightEdit->SetValue(2);
    CursorX = 10;
    CursorY = 5;
    MainForm->DrawSymbol(8, Blue);
    EXPECT_EQ(Row(5, 10, 19),
              (std::vector<Colour>{Blue, Blue, Blue, Blue, Blue, Blue, Blue, Blue, White}));
    EXPECT_EQ(Row(6, 10, 18), std::vector<Colour>(8, Blue));
    EXPECT_EQ(Row(7, 10, 18), std::vector<Colour>(8, White));
    // The bar before left the cursor at 18, and 18 - 4 = 14.
    MainForm->DrawSymbol(-4, Blue);
    EXPECT_EQ(CursorX, 14) << "a negative width moves the cursor back and paints nothing";
}

TEST_F(KeyingTest, RunSetsUpThePictureFromTheChart) {
    Run("");
    const Picture& picture = MainForm->Image1->GetPicture();
    ASSERT_NE(picture.AsBitmap(), nullptr);
    EXPECT_EQ(picture.AsBitmap()->Palette().size(), 16);
    EXPECT_EQ(picture.AsBitmap()->BitsPerPixel(), 4);
    // The height follows from the row: 2 × 10 + 5 (the cursor's y) + 2 = 27.
    EXPECT_EQ(MainForm->Image1->size(), QSize(589, 27));
    EXPECT_EQ(Row(26, 0, 589), std::vector<Colour>(589, White));
    EXPECT_EQ(CursorX, 5);
    EXPECT_EQ(CursorY, 5);
}

TEST_F(KeyingTest, RowsWrapOnceTheCursorPassesTheMargin) {
    // Each "e" moves the cursor by 3 + 7: the 48th leaves it at 485 > 589 - 5 × 21.
    Run(QString(47, 'e'));
    // 5 + 47 × 10 = 475, still within the limit of 484, so there is no second row yet.
    EXPECT_EQ(CursorX, 475);
    EXPECT_EQ(CursorY, 5);
    EXPECT_EQ(MainForm->Image1->height(), 27);
    // The 48th letter ends the first row and puts the cursor at 5, 17, a step of 12 down; the 49th
    // then moves it to 15. The height grows by the same 12, to 39.
    Run(QString(49, 'e'));
    EXPECT_EQ(CursorY, 17);
    EXPECT_EQ(CursorX, 15);
    EXPECT_EQ(MainForm->Image1->size(), QSize(589, 39));
    EXPECT_EQ(Row(5, 475, 478), std::vector<Colour>(3, Blue)) << "first row, 48th e";
    EXPECT_EQ(Row(17, 5, 9), (std::vector<Colour>{Blue, Blue, Blue, White}));
    EXPECT_EQ(Row(18, 5, 8), std::vector<Colour>(3, Blue));
    EXPECT_EQ(Row(19, 5, 8), std::vector<Colour>(3, White));
}

TEST_F(KeyingTest, SpaceStillAdvancesBySymbolSpace) {
    Run("e ");
    // 5 + 10 for the letter with its space, then 7 for the blank: 22.
    EXPECT_EQ(CursorX, 22);
}

TEST_F(KeyingTest, ScrollingFollowsTheCursor) {
    MainForm->ScrollBox1->horizontalScrollBar()->setValue(0);
    // At this width the wrap limit is 2000 - 105 = 1895, so both runs stay on one row and only
    // sideways scrolling is tested.
    SettingsForm->ImageWidthEdit->SetValue(2000);
    Run(QString(49, 'e'));
    EXPECT_EQ(MainForm->ScrollBox1->horizontalScrollBar()->value(), 0) << "cursor at 495";
    Run(QString(60, 'e'));
    // The cursor ends at 5 + 60 × 10 = 605. Scrolling starts once it is past 500 and goes just as
    // far as the excess.
    EXPECT_EQ(MainForm->ScrollBox1->horizontalScrollBar()->value(), 605 - 500);

    // Narrower than the wrap margin: every character starts a new row.
    SettingsForm->ImageWidthEdit->SetValue(100);
    // The limit is now 100 - 105 = -5, which any cursor position exceeds, so the last letter wraps
    // as well: 16 letters give 16 steps down.
    Run(QString(16, 'e'));
    EXPECT_EQ(CursorY, 5 + 16 * 12);
    EXPECT_EQ(MainForm->Image1->height(), 2 * 10 + CursorY + 2);
    QScrollBar* vertical = MainForm->ScrollBox1->verticalScrollBar();
    // Without a range to scroll, the next check would hold trivially as 0 = 0.
    EXPECT_GT(vertical->maximum(), 0);
    EXPECT_EQ(vertical->value(), vertical->maximum());
}

TEST_F(KeyingTest, ColoursAreReducedToThePaletteButSwatchesKeepThem) {
    const Colour chosen = RgbColour(250, 10, 10);
    SettingsForm->FillImage(0, 0, chosen, *SettingsForm->DotImage);
    Run("e");
    // The picture shows the palette's pure red in place of the chosen shade, while the swatch it
    // was taken from keeps the exact colour.
    EXPECT_EQ(MainForm->Image1->Pixel(5, 5), RgbColour(255, 0, 0));
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->DotImage), chosen);
}

TEST_F(KeyingTest, FillImageFromAnEdgePaintsNothing) {
    Run("");
    // The picture is 589 by 27, so x = 589 and y = 27 are each one past the last pixel. The fill
    // from 588, 26 reaches the corner pixel and leaves its left neighbour alone.
    SettingsForm->FillImage(589, 0, Blue, *MainForm->Image1);
    SettingsForm->FillImage(0, 27, Blue, *MainForm->Image1);
    EXPECT_EQ(Row(0, 0, 589), std::vector<Colour>(589, White));
    SettingsForm->FillImage(588, 26, Blue, *MainForm->Image1);
    EXPECT_EQ(MainForm->Image1->Pixel(588, 26), Blue);
    EXPECT_EQ(MainForm->Image1->Pixel(587, 26), White);
}

} // namespace
