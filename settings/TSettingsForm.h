#pragma once

#include "SettingsTable.h"
#include "platform/Colour.h"

#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QTabWidget;
class TButton;
class TCSpinEdit;
class TImage;
class SettingsModel;

// The Settings window: the view of the twenty live settings. Every keystroke, spin, pick
// and colour changes the model at once, and the window shows what the model holds.
class TSettingsForm : public QDialog {
    Q_OBJECT
  public:
    // Builds the window and sets `settings` to the initial settings; `programFolder`
    // (ending in "/") holds Settings.dat. LoadSettings reads it.
    TSettingsForm(SettingsModel& settings, const QString& programFolder, QWidget* parent = nullptr);

    // Loads Settings.dat, as start-up does once the window is connected.
    void LoadSettings();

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

    // Paints every pixel of `image` from (startX, startY) to its right and bottom edges;
    // a swatch so painted gives the model its colour.
    void FillImage(int startX, int startY, Colour colour, TImage& image);
    // The colour of a swatch: its pixel at column 1, row 1.
    static Colour ColourOf(const TImage& swatch);

  signals:
    // The pitch box changed to `pitch` Hz: the tone is previewed for `duration` ms.
    void PreviewRequested(int pitch, int duration);
    // A speed was picked or loaded: its text ("Speed: 21 wpm") for the status bar.
    void SpeedShown(const QString& text);

  public:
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
    // What the setting's control shows: a box's text as a number (1 when it is not one),
    // the list's index, the swatch's colour.
    int ControlValue(Setting setting) const;
    // The model takes what the control shows, as the user changed it.
    void TakeControlValue(Setting setting);
    // The control shows what the model holds.
    void ShowSetting(Setting setting);
    // Sets the model's value and shows it.
    void SetSetting(Setting setting, int value);
    // Sets the settings of store line `storeLine` that their page's Default button restores.
    void RestoreDefaults(int storeLine);
    void SetTabOrder();
    void ConnectHandlers();
    void SetDurationsLocked(bool locked);
    void ChooseColour(TImage& swatch);
    QString StorePath() const;

    SettingsModel& settings_;
    QString programFolder_;
    // Set while a control's change goes into the model: the control already shows it.
    bool takingControlValue_ = false;
    // Every setting's control, and each colour's button, in the table's order.
    std::array<QWidget*, SettingCount> controls_{};
    std::array<TButton*, SettingCount> buttons_{};
};

// The one Settings window, from start-up to exit.
extern TSettingsForm* SettingsForm;
