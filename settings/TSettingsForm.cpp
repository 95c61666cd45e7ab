#include "TSettingsForm.h"

#include "SettingsHost.h"
#include "SettingsStore.h"
#include "SpeedPresets.h"
#include "platform/DialogService.h"
#include "platform/Fonts.h"
#include "platform/FormKeys.h"
#include "platform/WindowPlacement.h"

#include "engine/CodeImage.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"

#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <QFrame>
#include <QGroupBox>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>

TSettingsForm* SettingsForm = nullptr;

namespace {

constexpr int SwatchSize = 15;

// A caption too long for its room is drawn a little narrower, just enough to fit, instead
// of losing its first letters.
void NarrowToFit(QLabel& label) {
    QFont font = label.font();
    for (int stretch = 99; label.sizeHint().width() > label.width() && stretch >= 75; --stretch) {
        font.setStretch(stretch);
        label.setFont(font);
    }
}

// Settings.dat is a few dozen bytes; a larger file is not read.
constexpr qint64 MaxStoreBytes = 1 << 20;

} // namespace

TSettingsForm::TSettingsForm(SettingsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(622, 433);
    setFont(WindowFont());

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
    // The duration boxes have hints that are never shown.
    DotLengthEdit = AddNumberRow(GroupBox2, 85, 184, 73, "Do&t duration:", 40, 9999999, 5, false);
    DashLengthEdit = AddNumberRow(GroupBox2, 117, 184, 73, "Da&sh duration:", 200, 9999999, 5, false);
    DotDashPauseEdit =
        AddNumberRow(GroupBox2, 149, 184, 73, "Pa&use between dots and dashes:", 100, 9999999, 5, false);
    SpacePauseEdit = AddNumberRow(GroupBox2, 181, 184, 73, "W&hite space pause:", 200, 9999999, 5, false);
    LetterPauseEdit =
        AddNumberRow(GroupBox2, 213, 184, 73, "Pause between each &letter:", 250, 9999999, 5, false);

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
    SetDurationsLocked(true);
    SetTabOrder();
    ConnectHandlers();
    LoadSettings();
    InstallFormKeys(*this);
    CentreOnScreenWhenShown(*this);
}

void TSettingsForm::SetTabOrder() {
    // OK, the page tabs, the shown page's controls, then Save Settings; the hidden page's
    // controls are skipped.
    const QList<QWidget*> order = {OKBtn,          PageControl1,     DefaultBtn1,    WPMBox,         PitchEdit,
                                   DotLengthEdit,  DashLengthEdit,   DotDashPauseEdit, SpacePauseEdit, LetterPauseEdit,
                                   DefaultBtn2,    ImageWidthEdit,   TopIndentEdit,  LeftIndentEdit, LineHeightEdit,
                                   DotWidthEdit,   DashWidthEdit,    DotDashSpaceEdit, SymbolSpaceEdit, RowSpaceEdit,
                                   CanvasBtn,      DotBtn,           DashBtn,        SpaceBtn,       SaveSettingsBtn};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TSettingsForm::ConnectHandlers() {
    connect(WPMBox, &QComboBox::activated, this, &TSettingsForm::WPMBoxChange);
    connect(PitchEdit, &TCSpinEdit::OnChange, this, &TSettingsForm::PitchEditChange);
    connect(DefaultBtn1, &TButton::OnClick, this, &TSettingsForm::DefaultBtn1Click);
    connect(DefaultBtn2, &TButton::OnClick, this, &TSettingsForm::DefaultBtn2Click);
    connect(SaveSettingsBtn, &TButton::OnClick, this, &TSettingsForm::SaveSettingsBtnClick);
    connect(CanvasBtn, &TButton::OnClick, this, &TSettingsForm::CanvasBtnClick);
    connect(CanvasImage, &TImage::OnClick, this, &TSettingsForm::CanvasBtnClick);
    connect(DotBtn, &TButton::OnClick, this, &TSettingsForm::DotBtnClick);
    connect(DotImage, &TImage::OnClick, this, &TSettingsForm::DotBtnClick);
    connect(DashBtn, &TButton::OnClick, this, &TSettingsForm::DashBtnClick);
    connect(DashImage, &TImage::OnClick, this, &TSettingsForm::DashBtnClick);
    connect(SpaceBtn, &TButton::OnClick, this, &TSettingsForm::SpaceBtnClick);
    connect(SpaceImage, &TImage::OnClick, this, &TSettingsForm::SpaceBtnClick);
}

TCSpinEdit* TSettingsForm::AddNumberRow(QWidget* group, int top, int boxLeft, int boxWidth,
                                        const char* caption, int value, int maxValue, int increment,
                                        bool showHint) {
    auto* box = new TCSpinEdit(value, maxValue, increment, group);
    box->setGeometry(boxLeft, top, boxWidth, 22);
    box->SetHint(QStringLiteral("Default: %1").arg(value), showHint);
    // The label ends 6 pixels left of its box, its top 3 pixels below the box's top.
    auto* label = new QLabel(QString::fromUtf8(caption), group);
    label->setGeometry(4, top + 3, boxLeft - 6 - 4, 13);
    NarrowToFit(*label);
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

std::array<TCSpinEdit*, 5> TSettingsForm::DurationBoxes() const {
    return {DotLengthEdit, DashLengthEdit, DotDashPauseEdit, SpacePauseEdit, LetterPauseEdit};
}

std::array<TCSpinEdit*, 9> TSettingsForm::ImageBoxes() const {
    return {ImageWidthEdit, TopIndentEdit, LeftIndentEdit, LineHeightEdit, DotWidthEdit,
            DashWidthEdit, DotDashSpaceEdit, SymbolSpaceEdit, RowSpaceEdit};
}

std::array<TImage*, 4> TSettingsForm::Swatches() const {
    return {CanvasImage, DotImage, DashImage, SpaceImage};
}

void TSettingsForm::SetDurationsLocked(bool locked) {
    for (TCSpinEdit* box : DurationBoxes()) {
        box->setReadOnly(locked);
        // Locked boxes are grey (the button face), editable ones white (the window colour).
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, QApplication::palette().color(locked ? QPalette::Button : QPalette::Base));
        box->setPalette(palette);
    }
}

// ---- Presets and defaults ---------------------------------------------------

void TSettingsForm::WPMBoxChange() {
    SetDurationsLocked(true);
    const int index = WPMBox->currentIndex();
    if (index >= 0 && index < static_cast<int>(SpeedPresets.size())) {
        const SpeedPreset& preset = SpeedPresets[static_cast<size_t>(index)];
        const std::array<int, 5> durations = {preset.dotLength, preset.dashLength, preset.dotDashPause,
                                              preset.spacePause, preset.letterPause};
        for (size_t i = 0; i < durations.size(); ++i)
            DurationBoxes()[i]->SetValue(durations[i]);
    } else if (index == CustomPresetIndex) {
        SetDurationsLocked(false);
    }
    if (const QString speed = SpeedTextOf(index); !speed.isEmpty())
        host_.ShowSpeedText(speed);
}

void TSettingsForm::DefaultBtn1Click() {
    PitchEdit->SetValue(11000);
    WPMBox->setCurrentIndex(2);
}

void TSettingsForm::DefaultBtn2Click() {
    const std::array<int, 9> defaults = {589, 5, 5, 2, 3, 8, 3, 7, 10};
    for (size_t i = 0; i < defaults.size(); ++i)
        ImageBoxes()[i]->SetValue(defaults[i]);
    const std::array<Colour, 4> colours = {White, Blue, Blue, White};
    for (size_t i = 0; i < colours.size(); ++i)
        FillImage(0, 0, colours[i], *Swatches()[i]);
}

void TSettingsForm::PitchEditChange() {
    if (PitchEdit->Text().isEmpty())
        return;
    host_.PreviewTone(PitchEdit->Value(), 120);
}

void TSettingsForm::ChooseColour(TImage& swatch) {
    const std::optional<Colour> chosen = Dialogs().ChooseColour(colourDialogColour_);
    if (!chosen)
        return;
    colourDialogColour_ = *chosen;
    FillImage(0, 0, *chosen, swatch);
}

// ---- Settings.dat -----------------------------------------------------------

QString TSettingsForm::StorePath() const { return host_.ProgramFolder() + QStringLiteral("Settings.dat"); }

void TSettingsForm::LoadSettings() {
    const QString path = StorePath();
    // A directory of that name counts as no store at all; anything else that is not a
    // plain file (a FIFO, a device) is a store that cannot be read.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return;
    const FileBytes file = ReadRegularFile(path, MaxStoreBytes);
    if (file.status != ReadStatus::Read) {
        Dialogs().MessageDlg(QStringLiteral("Settings were not loaded. Please make sure the disk is accessable."),
                             MsgDlgType::mtError, false);
        return;
    }
    const QByteArray& text = file.bytes;
    const std::vector<int> numbers = ParseSettingsStore(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    // A store that ends early or breaks off keeps what was read; the rest stays as it is.
    const auto has = [&numbers](size_t i) { return i < numbers.size(); };
    const std::array<TCSpinEdit*, 6> line1 = {PitchEdit, DotLengthEdit, DashLengthEdit,
                                              DotDashPauseEdit, SpacePauseEdit, LetterPauseEdit};
    for (size_t i = 0; i < line1.size() && has(i + 1); ++i)
        line1[i]->SetValue(numbers[i + 1]);
    if (has(0)) {
        WPMBox->setCurrentIndex(numbers[0]);
        // The status bar names the stored speed. The durations keep their lock: only
        // picking an item in the list changes it.
        if (const QString speed = SpeedTextOf(WPMBox->currentIndex()); !speed.isEmpty())
            host_.ShowSpeedText(speed);
    }
    for (size_t i = 0; i < ImageBoxes().size() && has(i + 7); ++i)
        ImageBoxes()[i]->SetValue(numbers[i + 7]);
    for (size_t i = 0; i < Swatches().size() && has(i + 16); ++i)
        FillImage(0, 0, numbers[i + 16], *Swatches()[i]);
}

void TSettingsForm::SaveSettingsBtnClick() {
    const QString path = StorePath();
    const QByteArray nativePath = QFile::encodeName(path);
    // Read-only is the owner's write permission clear in the file's mode (Qt's own
    // permission check asks the system for access, which root is always granted).
    struct stat status {};
    if (QFileInfo(path).isFile() && ::stat(nativePath.constData(), &status) == 0 && !(status.st_mode & S_IWUSR)) {
        const MsgDlgBtn answer = Dialogs().MessageDlg(
            QStringLiteral("The settings file is read-only. Do you want to make this file write able?"),
            MsgDlgType::mtConfirmation, true);
        if (answer != MsgDlgBtn::mbYes) {
            Dialogs().ShowMessage(QStringLiteral("Settings NOT saved."));
            return;
        }
        if (::chmod(nativePath.constData(), (status.st_mode & 07777) | S_IWUSR) != 0) {
            Dialogs().MessageDlg(QStringLiteral("Unable to make the settings file write able. Please make "
                                                "sure it is not on a write protected disk."),
                                 MsgDlgType::mtError, false);
            return;
        }
    }
    const QString notSaved = QStringLiteral("Settings were not saved. Please make sure the disk is not write protected.");
    StoredSettings values{};
    values[0] = WPMBox->currentIndex();
    values[1] = PitchEdit->Value();
    for (size_t i = 0; i < DurationBoxes().size(); ++i)
        values[i + 2] = DurationBoxes()[i]->Value();
    for (size_t i = 0; i < ImageBoxes().size(); ++i)
        values[i + 7] = ImageBoxes()[i]->Value();
    for (size_t i = 0; i < Swatches().size(); ++i)
        values[i + 16] = ColourOf(*Swatches()[i]);
    const std::string text = FormatSettingsStore(values);
    // The new store replaces the old one only once it is complete and on the disk: a
    // failed save (a full disk) leaves the old store as it was.
    if (ReplaceFile(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))) != ReplaceStatus::Replaced) {
        Dialogs().MessageDlg(notSaved, MsgDlgType::mtError, false);
        return;
    }
    Dialogs().ShowMessage(QStringLiteral("Settings saved."));
}
