// The Settings window's values and rules.
#include "support/AppFixture.h"
#include "support/RecordingSoundBuffer.h"

#include "app/TMainForm.h"
#include "platform/TButton.h"
#include "platform/TStatusBar.h"

#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "settings/TSettingsForm.h"

#include <QComboBox>
#include <QTest>

namespace {

// Drives the settings window through its own widgets and checks the resulting values, locks,
// swatch colours, status text and preview sounds. Each test starts from the fixture's set-up,
// changes boxes, presets or buttons on the shared SettingsForm, then reads the outcome back from
// the form, from MainForm's status bar or from a recording. Sound is observed through the
// recording preview buffer, whose request list grows as pitches are played, so a test that wants
// only later requests clears it first. Colour dialogs are answered from a list that the test fills
// beforehand.
class SettingsTest : public AppFixture {
  protected:
    void SetUp() override {
        // GoogleTest calls only the most derived SetUp, so without this call the base fixture's
        // preparation would be skipped.
        AppFixture::SetUp();
        InstallRecordingTone();
        preview = InstallRecordingPreview();
    }

    // Picks item `index` of the preset list as a user would.
    void Pick(int index) {
        SettingsForm->WPMBox->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand after the index is in place.
        emit SettingsForm->WPMBox->activated(index);
    }

    // Reads the five boxes in a fixed order: dot, dash, dot-dash pause, space pause, letter pause.
    // The expected vectors in the tests rely on that order.
    std::vector<int> Durations() const {
        std::vector<int> values;
        for (TCSpinEdit* box : {SettingsForm->DotLengthEdit, SettingsForm->DashLengthEdit,
                                SettingsForm->DotDashPauseEdit, SettingsForm->SpacePauseEdit,
                                SettingsForm->LetterPauseEdit})
            values.push_back(box->Value());
        return values;
    }
    // Samples the first and last duration boxes and is true only if both are read-only. A false
    // result therefore doesn't prove that both are editable, which is why the tests for unlocking
    // ask DotLengthEdit directly.
    bool Locked() const {
        return SettingsForm->DotLengthEdit->isReadOnly() &&
               SettingsForm->LetterPauseEdit->isReadOnly();
    }

    // The pitch of every preview played, in order.
    std::vector<std::uint32_t> Previews() const {
        // Requests other than "play" are skipped, so the result counts sounds started rather than
        // every call on the buffer.
        std::vector<std::uint32_t> pitches;
        for (const auto& request : preview->requests)
            if (request.what == "play")
                pitches.push_back(request.frequency);
        return pitches;
    }

    std::shared_ptr<RecordingSoundBuffer> preview;
};

TEST_F(SettingsTest, InitialValuesBoundsAndSteps) {
    struct Case {
        const char* name;
        TCSpinEdit* box;
        int value;
        int max;
        int step;
    };
    const TSettingsForm& s = *SettingsForm;
    const std::vector<Case> cases = {
        {"pitch", s.PitchEdit, 11000, 9999999, 100},
        {"dot", s.DotLengthEdit, 40, 9999999, 5},
        {"dash", s.DashLengthEdit, 200, 9999999, 5},
        {"dot-dash pause", s.DotDashPauseEdit, 100, 9999999, 5},
        {"space pause", s.SpacePauseEdit, 200, 9999999, 5},
        {"letter pause", s.LetterPauseEdit, 250, 9999999, 5},
        {"image width", s.ImageWidthEdit, 589, 9999, 1},
        {"top indent", s.TopIndentEdit, 5, 999, 1},
        {"left indent", s.LeftIndentEdit, 5, 999, 1},
        {"line height", s.LineHeightEdit, 2, 999, 1},
        {"dot width", s.DotWidthEdit, 3, 999, 1},
        {"dash width", s.DashWidthEdit, 8, 999, 1},
        {"dot-dash space", s.DotDashSpaceEdit, 3, 999, 1},
        {"symbol space", s.SymbolSpaceEdit, 7, 999, 1},
        {"row space", s.RowSpaceEdit, 10, 999, 1},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; the EXPECT checks let the remaining rows run after
        // one fails.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.box->Value(), c.value);
        EXPECT_EQ(c.box->MaxValue(), c.max);
        EXPECT_EQ(c.box->Increment(), c.step);
        EXPECT_EQ(c.box->MinValue(), 1);
    }
    // Index 2 is "15 wpm", yet the starting durations above are not that preset's: the dot is 40,
    // while choosing the preset gives 35.
    EXPECT_EQ(s.WPMBox->currentIndex(), 2);
    QStringList presets;
    for (int i = 0; i < s.WPMBox->count(); ++i)
        presets << s.WPMBox->itemText(i);
    EXPECT_EQ(presets, (QStringList{"5 wpm", "10 wpm", "15 wpm", "21 wpm", "25 wpm", "Custom"}));
    EXPECT_EQ(TSettingsForm::ColourOf(*s.CanvasImage), 16777215);
    // 16711680 is 0xFF0000 and equals Blue, so a colour value holds blue in its highest byte.
    EXPECT_EQ(TSettingsForm::ColourOf(*s.DotImage), 16711680);
    EXPECT_EQ(TSettingsForm::ColourOf(*s.DashImage), 16711680);
    EXPECT_EQ(TSettingsForm::ColourOf(*s.SpaceImage), 16777215);
    EXPECT_EQ(s.CanvasImage->size(), QSize(15, 15));
}

// Only pixel (1, 1) decides a swatch's colour. The fill at (0, 0) reaches it, the one at (2, 2)
// leaves it Blue, and the one at (1, 1) changes it.
TEST_F(SettingsTest, SwatchColourIsItsPixelAtOneOne) {
    SettingsForm->FillImage(0, 0, Blue, *SettingsForm->CanvasImage);
    SettingsForm->FillImage(2, 2, White, *SettingsForm->CanvasImage);
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->CanvasImage), Blue);
    SettingsForm->FillImage(1, 1, RgbColour(1, 2, 3), *SettingsForm->CanvasImage);
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->CanvasImage), RgbColour(1, 2, 3));
}

TEST_F(SettingsTest, PresetsSetAndLockTheDurationsAndShowTheSpeed) {
    EXPECT_TRUE(Locked());
    EXPECT_EQ(Durations(), (std::vector<int>{40, 200, 100, 200, 250}))
        << "the initial values are no preset";
    struct Case {
        int index;
        std::vector<int> durations;
        const char* speed;
    };
    const std::vector<Case> cases = {
        {0, {40, 250, 150, 2050, 1550}, "Speed: 5 wpm"},
        {1, {35, 200, 110, 1020, 650}, "Speed: 10 wpm"},
        {2, {35, 170, 80, 700, 350}, "Speed: 15 wpm"},
        {3, {35, 170, 75, 310, 235}, "Speed: 21 wpm"},
        {4, {35, 170, 70, 240, 160}, "Speed: 25 wpm"},
    };
    // The presets are picked one after another on the same form, so each must replace what the
    // previous one left, such as the space pause going from 2050 to 1020.
    for (const Case& c : cases) {
        Pick(c.index);
        EXPECT_EQ(Durations(), c.durations) << c.index;
        EXPECT_EQ(MainForm->StatusBar1->PanelText(1), c.speed);
        EXPECT_TRUE(Locked());
    }
}

TEST_F(SettingsTest, CustomUnlocksAndTheNextPresetRelocks) {
    Pick(0);
    Pick(5);
    EXPECT_FALSE(SettingsForm->DotLengthEdit->isReadOnly());
    // Choosing Custom keeps the durations of the preset before it, here those of 5 wpm, as the
    // starting point for editing.
    EXPECT_EQ(Durations(), (std::vector<int>{40, 250, 150, 2050, 1550}));
    EXPECT_EQ(MainForm->StatusBar1->PanelText(1), "Speed: custom");
    // An edit made under Custom doesn't survive the next preset: 77 becomes 35.
    SettingsForm->DotLengthEdit->SetValue(77);
    Pick(3);
    EXPECT_EQ(Durations(), (std::vector<int>{35, 170, 75, 310, 235}));
    EXPECT_TRUE(Locked());
}

TEST_F(SettingsTest, SoundDefaultRestoresThePitchAndSelectsFifteenOnly) {
    Pick(5);
    SettingsForm->DotLengthEdit->SetValue(77);
    SettingsForm->PitchEdit->SetValue(12000);
    // Drops the preview that setting 12000 caused, leaving only what the button plays.
    preview->requests.clear();
    SettingsForm->DefaultBtn1->Click();
    EXPECT_EQ(SettingsForm->PitchEdit->Value(), 11000);
    EXPECT_EQ(Previews(), std::vector<std::uint32_t>{11000});
    // The list shows "15 wpm" but the preset is not applied: the dot stays 77 instead of 35, the
    // boxes stay editable and the status bar still says custom.
    EXPECT_EQ(SettingsForm->WPMBox->currentText(), "15 wpm");
    EXPECT_FALSE(SettingsForm->DotLengthEdit->isReadOnly()) << "still custom";
    EXPECT_EQ(SettingsForm->DotLengthEdit->Value(), 77);
    EXPECT_EQ(MainForm->StatusBar1->PanelText(1), "Speed: custom");
    preview->requests.clear();
    // The pitch is already 11000, so this click changes nothing and no preview follows.
    SettingsForm->DefaultBtn1->Click();
    EXPECT_TRUE(Previews().empty()) << "already 11000";
}

TEST_F(SettingsTest, ImageDefaultRestoresImageSettingsOnly) {
    SettingsForm->ImageWidthEdit->SetValue(1000);
    SettingsForm->RowSpaceEdit->SetValue(40);
    SettingsForm->FillImage(0, 0, RgbColour(1, 2, 3), *SettingsForm->DashImage);
    // The pitch and the preset belong to the sound settings; they are moved off their defaults so
    // that a reset reaching too far would show.
    SettingsForm->PitchEdit->SetValue(9000);
    Pick(4);
    SettingsForm->DefaultBtn2->Click();
    EXPECT_EQ(SettingsForm->ImageWidthEdit->Value(), 589);
    EXPECT_EQ(SettingsForm->RowSpaceEdit->Value(), 10);
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->DashImage), Blue);
    EXPECT_EQ(SettingsForm->PitchEdit->Value(), 9000);
    EXPECT_EQ(SettingsForm->WPMBox->currentIndex(), 4);
    EXPECT_EQ(Durations(), (std::vector<int>{35, 170, 70, 240, 160}));
}

TEST_F(SettingsTest, EveryPitchChangePreviewsIt) {
    SettingsForm->PitchEdit->SetText("");
    EXPECT_TRUE(Previews().empty()) << "clearing the box plays nothing";
    QTest::keyClicks(SettingsForm->PitchEdit, "8000");
    // Each keystroke changes the value, so typing 8000 plays four pitches, one for each prefix.
    EXPECT_EQ(Previews(), (std::vector<std::uint32_t>{8, 80, 800, 8000}));
    preview->requests.clear();
    SettingsForm->PitchEdit->SetValue(11000);
    // The Up key adds the box's step of 100, giving 11100. Values set from code and by key both
    // preview.
    QTest::keyClick(SettingsForm->PitchEdit, Qt::Key_Up);
    EXPECT_EQ(Previews(), (std::vector<std::uint32_t>{11000, 11100}));
    for (const FakeClock::Wait& wait : clock.Waits())
        EXPECT_EQ(wait.deadline - wait.start, std::chrono::milliseconds(120));
}

TEST_F(SettingsTest, TheColourDialogOpensOnTheClickedSwatchsColour) {
    const Colour red = RgbColour(255, 0, 0);
    const Colour green = RgbColour(0, 128, 0);
    // Answers are used in the order the dialogs open, and nullopt stands for a cancel: canvas gets
    // red, dot is cancelled, dash gets green, canvas is cancelled.
    dialogs.colours = {red, std::nullopt, green, std::nullopt};
    SettingsForm->CanvasBtn->Click();
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->CanvasImage), red);
    QTest::mouseClick(SettingsForm->DotImage, Qt::LeftButton); // the swatch opens the same dialog
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->DotImage), Blue) << "cancelled";
    SettingsForm->DashBtn->Click();
    // Reopening the canvas dialog after dash took green tells the two rules apart: it must start
    // on red, the canvas's own colour.
    SettingsForm->CanvasBtn->Click();
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->DashImage), green);
    EXPECT_EQ(dialogs.colourDialogInitials, (std::vector<Colour>{White, Blue, Blue, red}))
        << "each on its own swatch's colour, not on the colour chosen last";
}

TEST_F(SettingsTest, HintsShowOnPitchAndImageBoxesOnly) {
    EXPECT_EQ(SettingsForm->PitchEdit->toolTip(), "Default: 11000");
    EXPECT_EQ(SettingsForm->DotLengthEdit->toolTip(), "");
    // The duration box still holds its hint text; it is just not shown as a tooltip.
    EXPECT_EQ(SettingsForm->DotLengthEdit->Hint(), "Default: 40");
    EXPECT_EQ(SettingsForm->RowSpaceEdit->toolTip(), "Default: 10");
}

TEST_F(SettingsTest, ClosingOnlyHidesAndKeepsEveryEdit) {
    SettingsForm->show();
    SettingsForm->ImageWidthEdit->SetValue(700);
    SettingsForm->close();
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_EQ(SettingsForm->ImageWidthEdit->Value(), 700);
    SettingsForm->show();
    // The OK button behaves like closing the window: it hides the form, and 700 stays in the box
    // either way.
    SettingsForm->OKBtn->click();
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_EQ(SettingsForm->ImageWidthEdit->Value(), 700);
}

} // namespace
