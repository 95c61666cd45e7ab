// The Settings window's values and rules.
#include "support/AppFixture.h"

#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "settings/TSettingsForm.h"

#include <QComboBox>

namespace {

class SettingsTest : public AppFixture {};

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
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.box->Value(), c.value);
        EXPECT_EQ(c.box->MaxValue(), c.max);
        EXPECT_EQ(c.box->Increment(), c.step);
        EXPECT_EQ(c.box->MinValue(), 1);
    }
    EXPECT_EQ(s.WPMBox->currentIndex(), 2);
    EXPECT_EQ(s.WPMBox->currentText(), "15 wpm");
    EXPECT_EQ(TSettingsForm::ColourOf(*s.CanvasImage), 16777215);
    EXPECT_EQ(TSettingsForm::ColourOf(*s.DotImage), 16711680);
    EXPECT_EQ(TSettingsForm::ColourOf(*s.DashImage), 16711680);
    EXPECT_EQ(TSettingsForm::ColourOf(*s.SpaceImage), 16777215);
    EXPECT_EQ(s.CanvasImage->size(), QSize(15, 15));
}

TEST_F(SettingsTest, ClampingOnSet) {
    SettingsForm->LineHeightEdit->SetValue(0);
    EXPECT_EQ(SettingsForm->LineHeightEdit->Value(), 1);
    SettingsForm->ImageWidthEdit->SetValue(12345);
    EXPECT_EQ(SettingsForm->ImageWidthEdit->Value(), 9999);
}

TEST_F(SettingsTest, PresetIndexOutsideTheListSelectsNothing) {
    for (int index : {7, -1, 6}) {
        SettingsForm->WPMBox->setCurrentIndex(index);
        EXPECT_EQ(SettingsForm->WPMBox->currentIndex(), -1) << index;
    }
    SettingsForm->WPMBox->setCurrentIndex(5);
    EXPECT_EQ(SettingsForm->WPMBox->currentText(), "Custom");
}

TEST_F(SettingsTest, SwatchColourIsItsPixelAtOneOne) {
    SettingsForm->FillImage(0, 0, Blue, *SettingsForm->CanvasImage);
    SettingsForm->FillImage(2, 2, White, *SettingsForm->CanvasImage);
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->CanvasImage), Blue);
    SettingsForm->FillImage(1, 1, RgbColour(1, 2, 3), *SettingsForm->CanvasImage);
    EXPECT_EQ(TSettingsForm::ColourOf(*SettingsForm->CanvasImage), RgbColour(1, 2, 3));
}

} // namespace
