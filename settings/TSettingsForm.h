#pragma once

#include "platform/Colour.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QTabWidget;
class TButton;
class TCSpinEdit;
class TImage;

// The Settings window. Its controls are the twenty live settings: every part of the
// program reads them here at the moment of use.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* parent = nullptr);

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
                             int value, int maxValue, int increment);
    TImage* AddColourRow(QWidget* group, int top, const char* caption, Colour colour, TButton*& button);
};

// The one Settings window, from start-up to exit.
extern TSettingsForm* SettingsForm;
