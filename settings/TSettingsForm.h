#pragma once

#include "SettingsStore.h"
#include "engine/CodeImage.h"
#include "engine/LetterKeying.h"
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

    // The settings of the moment, read from the controls. A number box whose text is not
    // a whole number reads as 1 (see TCSpinEdit::Value).
    StoredSettings Values() const;
    int SettingValue(Setting setting) const;
    // What keying one character reads.
    KeyingValues Keying() const;
    // The widths a run reads at its start.
    RunWidths Widths() const;
    // The rows' positions on the code image.
    RowLayout Layout() const;
    Colour CanvasColour() const { return SettingValue(Setting::CanvasColour); }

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
    // Builds every setting's control from the settings table.
    void AddSettingControls();
    QComboBox* AddPresetList(QWidget* group, const SettingRow& row);
    TCSpinEdit* AddNumberRow(QWidget* group, int top, int boxLeft, int boxWidth,
                             const SettingRow& row);
    TImage* AddColourRow(QWidget* group, int top, const SettingRow& row, TButton*& button);
    TCSpinEdit* Box(Setting setting) const;
    TImage* Swatch(Setting setting) const;
    void SetSetting(Setting setting, int value);
    // Sets the settings of store line `storeLine` that their page's Default button restores.
    void RestoreDefaults(int storeLine);
    void SetTabOrder();
    void ConnectHandlers();
    // The five duration boxes, in the order presets set them.
    std::array<TCSpinEdit*, 5> DurationBoxes() const;
    void SetDurationsLocked(bool locked);
    void ChooseColour(TImage& swatch);
    QString StorePath() const;
    void LoadSettings();

    SettingsHost& host_;
    // Every setting's control, and each colour's button, in the table's order.
    std::array<QWidget*, SettingCount> controls_{};
    std::array<TButton*, SettingCount> buttons_{};
};

// The one Settings window, from start-up to exit.
extern TSettingsForm* SettingsForm;
