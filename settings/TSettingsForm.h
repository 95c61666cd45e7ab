#pragma once

#include "platform/Colour.h"

#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QTabWidget;
class TButton;
class TCSpinEdit;
class TImage;
class SettingsHost;

// The Settings window. Its controls are the twenty live settings: every part of the
// program reads them here at the moment of use.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    // Builds the window with the initial settings, then loads Settings.dat from the
    // host's program folder.
    explicit TSettingsForm(SettingsHost& host, QWidget* parent = nullptr);

    // Handlers.
    void WPMBoxChange();
    void DefaultBtn1Click();
    void DefaultBtn2Click();
    void PitchEditChange();
    void SaveSettingsBtnClick();
    void CanvasBtnClick() { ChooseColour(*CanvasImage); }
    void DotBtnClick() { ChooseColour(*DotImage); }
    void DashBtnClick() { ChooseColour(*DashImage); }
    void SpaceBtnClick() { ChooseColour(*SpaceImage); }

    // Paints every pixel of `image` from (startX, startY) to its right and bottom edges.
    void FillImage(int startX, int startY, Colour colour, TImage& image);
    // The colour of a swatch: its pixel at column 1, row 1.
    static Colour ColourOf(const TImage& swatch);

    TButton* OKBtn;
    QTabWidget* PageControl1;
    TButton* SaveSettingsBtn;

    QWidget* SoundSheet;
    TButton* DefaultBtn1;
    QGroupBox* GroupBox2;
    QComboBox* WPMBox;
    TCSpinEdit* PitchEdit;
    TCSpinEdit* DotLengthEdit;
    TCSpinEdit* DashLengthEdit;
    TCSpinEdit* DotDashPauseEdit;
    TCSpinEdit* SpacePauseEdit;
    TCSpinEdit* LetterPauseEdit;

    QWidget* ImageSheet;
    TButton* DefaultBtn2;
    QGroupBox* GroupBox1;
    TCSpinEdit* ImageWidthEdit;
    TCSpinEdit* TopIndentEdit;
    TCSpinEdit* LeftIndentEdit;
    TCSpinEdit* LineHeightEdit;
    TCSpinEdit* DotWidthEdit;
    TCSpinEdit* DashWidthEdit;
    TCSpinEdit* DotDashSpaceEdit;
    TCSpinEdit* SymbolSpaceEdit;
    TCSpinEdit* RowSpaceEdit;
    QGroupBox* GroupBox3;
    TButton* CanvasBtn;
    TButton* DotBtn;
    TButton* DashBtn;
    TButton* SpaceBtn;
    TImage* CanvasImage;
    TImage* DotImage;
    TImage* DashImage;
    TImage* SpaceImage;

private:
    TCSpinEdit* AddNumberRow(QWidget* group, int top, int boxLeft, int boxWidth, const char* caption,
                             int value, int maxValue, int increment, bool showHint = true);
    TImage* AddColourRow(QWidget* group, int top, const char* caption, Colour colour, TButton*& button);
    void SetTabOrder();
    void ConnectHandlers();
    // The five duration boxes, in the order presets set them.
    std::array<TCSpinEdit*, 5> DurationBoxes() const;
    // The nine image boxes and four swatches, in the store's order.
    std::array<TCSpinEdit*, 9> ImageBoxes() const;
    std::array<TImage*, 4> Swatches() const;
    void SetDurationsLocked(bool locked);
    void ChooseColour(TImage& swatch);
    QString StorePath() const;
    void LoadSettings();

    SettingsHost& host_;
    // The colour dialog's current colour: black at first, then whatever it last returned.
    Colour colourDialogColour_ = 0;
};

// The one Settings window, from start-up to exit.
extern TSettingsForm* SettingsForm;
