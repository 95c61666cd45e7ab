#include "TSettingsForm.h"

#include "engine/CodeImage.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

TSettingsForm* SettingsForm = nullptr;

namespace {

constexpr int SwatchSize = 15;

} // namespace

TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(622, 433);

    OKBtn = new TButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(273, 400, 75, 25);
    connect(OKBtn, &TButton::OnClick, this, &QDialog::accept);
    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(7, 8, 609, 377);
    SaveSettingsBtn = new TButton(QStringLiteral("S&ave Settings"), this);
    SaveSettingsBtn->setGeometry(512, 400, 97, 25);

    SoundSheet = new QWidget;
    PageControl1->addTab(SoundSheet, QStringLiteral("Sound"));
    DefaultBtn1 = new TButton(QStringLiteral("De&fault"), SoundSheet);
    DefaultBtn1->setGeometry(512, 312, 75, 25);
    GroupBox2 = new QGroupBox(QStringLiteral("Sound pitch and duration"), SoundSheet);
    GroupBox2->setGeometry(16, 8, 273, 289);
    WPMBox = new QComboBox(GroupBox2);
    WPMBox->addItems({QStringLiteral("5 wpm"), QStringLiteral("10 wpm"), QStringLiteral("15 wpm"),
                      QStringLiteral("21 wpm"), QStringLiteral("25 wpm"), QStringLiteral("Custom")});
    WPMBox->setGeometry(96, 21, 89, 21);
    auto* wpmLabel = new QLabel(QStringLiteral("WP&M:"), GroupBox2);
    wpmLabel->setGeometry(8, 24, 96 - 6 - 8, 13);
    wpmLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    wpmLabel->setBuddy(WPMBox);
    PitchEdit = AddNumberRow(GroupBox2, 53, 184, 73, "&Pitch (WAV file Hz):", 11000, 9999999, 100);
    DotLengthEdit = AddNumberRow(GroupBox2, 85, 184, 73, "Do&t duration:", 40, 9999999, 5);
    DashLengthEdit = AddNumberRow(GroupBox2, 117, 184, 73, "Da&sh duration:", 200, 9999999, 5);
    DotDashPauseEdit =
        AddNumberRow(GroupBox2, 149, 184, 73, "Pa&use between dots and dashes:", 100, 9999999, 5);
    SpacePauseEdit = AddNumberRow(GroupBox2, 181, 184, 73, "W&hite space pause:", 200, 9999999, 5);
    LetterPauseEdit =
        AddNumberRow(GroupBox2, 213, 184, 73, "Pause between each &letter:", 250, 9999999, 5);

    ImageSheet = new QWidget;
    PageControl1->addTab(ImageSheet, QStringLiteral("Image"));
    DefaultBtn2 = new TButton(QStringLiteral("De&fault"), ImageSheet);
    DefaultBtn2->setGeometry(512, 312, 75, 25);
    GroupBox1 = new QGroupBox(QStringLiteral("Symbol lengths, widths and heights"), ImageSheet);
    GroupBox1->setGeometry(16, 8, 289, 313);
    ImageWidthEdit = AddNumberRow(GroupBox1, 21, 208, 65, "I&mage width (pixels):", 589, 9999, 1);
    TopIndentEdit = AddNumberRow(GroupBox1, 53, 208, 65, "Top &Indent (pixels):", 5, 999, 1);
    LeftIndentEdit = AddNumberRow(GroupBox1, 85, 208, 65, "L&eft Indent (pixels):", 5, 999, 1);
    LineHeightEdit = AddNumberRow(GroupBox1, 117, 208, 65, "Line &height (pixels):", 2, 999, 1);
    DotWidthEdit = AddNumberRow(GroupBox1, 149, 208, 65, "&Dot width (pixels):", 3, 999, 1);
    DashWidthEdit = AddNumberRow(GroupBox1, 181, 208, 65, "Dash &width (pixels):", 8, 999, 1);
    DotDashSpaceEdit =
        AddNumberRow(GroupBox1, 213, 208, 65, "Spa&ce between dots and dashes (pixels):", 3, 999, 1);
    SymbolSpaceEdit = AddNumberRow(GroupBox1, 245, 208, 65,
                                   "Space &between each code letter (pixels):", 7, 999, 1);
    RowSpaceEdit =
        AddNumberRow(GroupBox1, 277, 208, 65, "Space &between each &row (pixels):", 10, 999, 1);
    GroupBox3 = new QGroupBox(QStringLiteral("Colors"), ImageSheet);
    GroupBox3->setGeometry(320, 8, 265, 289);
    CanvasImage = AddColourRow(GroupBox3, 24, "Canvas...", White, CanvasBtn);
    DotImage = AddColourRow(GroupBox3, 56, "Dot...", Blue, DotBtn);
    DashImage = AddColourRow(GroupBox3, 88, "Dash...", Blue, DashBtn);
    SpaceImage = AddColourRow(GroupBox3, 120, "Space...", White, SpaceBtn);

    WPMBox->setCurrentIndex(2);
}

TCSpinEdit* TSettingsForm::AddNumberRow(QWidget* group, int top, int boxLeft, int boxWidth,
                                        const char* caption, int value, int maxValue, int increment) {
    auto* box = new TCSpinEdit(value, maxValue, increment, group);
    box->setGeometry(boxLeft, top, boxWidth, 22);
    // The label ends 6 pixels left of its box, its top 3 pixels below the box's top.
    auto* label = new QLabel(QString::fromUtf8(caption), group);
    label->setGeometry(4, top + 3, boxLeft - 6 - 4, 13);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setBuddy(box);
    return box;
}

TImage* TSettingsForm::AddColourRow(QWidget* group, int top, const char* caption, Colour colour,
                                    TButton*& button) {
    button = new TButton(QString::fromUtf8(caption), group);
    button->setGeometry(24, top, 75, 25);
    auto* bevel = new QFrame(group);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(112, top + 3, SwatchSize + 2, SwatchSize + 2);
    auto* swatch = new TImage(group);
    swatch->setGeometry(113, top + 4, SwatchSize, SwatchSize);
    FillImage(0, 0, colour, *swatch);
    return swatch;
}

void TSettingsForm::FillImage(int startX, int startY, Colour colour, TImage& image) {
    ::FillImage(startX, startY, colour, image);
}

Colour TSettingsForm::ColourOf(const TImage& swatch) { return swatch.Pixel(1, 1); }
