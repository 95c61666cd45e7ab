/*
 * Builds the Settings window and keeps its controls and the live SettingsModel in step in both
 * directions. A user's change goes from the control through TakeControlValue into the model; a
 * change made by code goes through SetSetting or the model's Changed signal to ShowSetting. The
 * flag takingControlValue_ keeps the first path from running on into the second. Controls are made
 * from SettingsTable and found again by the setting's number, so the table's order and the enum's
 * must agree. Loading and saving move the same values from and to Settings.dat.
 */
#include "TSettingsForm.h"

#include "SettingsModel.h"
#include "SettingsStore.h"
#include "SpeedPresets.h"
#include "platform/AccessibleNames.h"
#include "platform/DialogService.h"
#include "platform/FocusRing.h"
#include "platform/Fonts.h"
#include "platform/FormKeys.h"
#include "platform/WindowPlacement.h"

#include "engine/CodeImage.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"

#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <sys/stat.h>

TSettingsForm* SettingsForm = nullptr;

namespace {

// The side of a colour square in pixels; its sunken frame is 2 larger, which leaves a 1-pixel rim
// on each side.
constexpr int SwatchSize = 15;

// The five durations, in the order presets set them.
constexpr std::array<Setting, 5> DurationSettings = {Setting::DotLength, Setting::DashLength,
                                                     Setting::DotDashPause, Setting::SpacePause,
                                                     Setting::LetterPause};

// A caption too long for its room is drawn a little narrower, just enough to fit, instead
// of losing its first letters.
void NarrowToFit(QLabel& label) {
    // Tries 99 percent of the normal width, then 98 and so on, and stops at the first that fits. A
    // caption still too long at 75 percent stays at 75.
    QFont font = label.font();
    for (int stretch = 99; label.sizeHint().width() > label.width() && stretch >= 75; --stretch) {
        font.setStretch(stretch);
        label.setFont(font);
    }
}

} // namespace

// The order of the steps matters: group boxes before the controls in them, all controls before the
// lock, the tab order and the model's first values, and the connections that answer to changes
// last.
TSettingsForm::TSettingsForm(SettingsModel& settings, const QString& programFolder, QWidget* parent)
    : QDialog(parent), settings_(settings), programFolder_(programFolder) {
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(622, 433);
    // Set before any child exists: the labels inherit this font, and NarrowToFit measures captions
    // with it.
    setFont(WindowFont());

    OKBtn = new TButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(273, 400, 75, 25);
    ShowFocusRing(*OKBtn);
    // OK only closes the window. There is nothing to apply, as each change is already in the
    // model.
    connect(OKBtn, &TButton::OnClick, this, &QDialog::accept);
    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(7, 8, 609, 377);
    PageControl1->setAccessibleName(QStringLiteral("Settings pages"));
    SaveSettingsBtn = new TButton(QStringLiteral("S&ave Settings"), this);
    SaveSettingsBtn->setGeometry(512, 400, 97, 25);

    // Made without a parent because addTab hands the page to the tab widget, which then owns it.
    SoundSheet = new QWidget;
    PageControl1->addTab(SoundSheet, QStringLiteral("Sound"));
    DefaultBtn1 = new TButton(QStringLiteral("De&fault"), SoundSheet);
    DefaultBtn1->setGeometry(512, 312, 75, 25);
    GroupBox2 = new QGroupBox(QStringLiteral("Sound pitch and duration"), SoundSheet);
    GroupBox2->setGeometry(16, 8, 273, 289);

    ImageSheet = new QWidget;
    PageControl1->addTab(ImageSheet, QStringLiteral("Image"));
    DefaultBtn2 = new TButton(QStringLiteral("De&fault"), ImageSheet);
    DefaultBtn2->setGeometry(512, 312, 75, 25);
    GroupBox1 = new QGroupBox(QStringLiteral("Symbol lengths, widths and heights"), ImageSheet);
    GroupBox1->setGeometry(16, 8, 289, 313);
    GroupBox3 = new QGroupBox(QStringLiteral("Colors"), ImageSheet);
    GroupBox3->setGeometry(320, 8, 265, 289);

    AddSettingControls();
    // The named members point to the same widgets as controls_ and buttons_. WPMBox has no value
    // before this line, so nothing may call ControlValue or ShowSetting for the preset list while
    // the controls are being built.
    WPMBox = qobject_cast<QComboBox*>(controls_[static_cast<size_t>(Setting::SpeedPreset)]);
    PitchEdit = Box(Setting::Pitch);
    DotLengthEdit = Box(Setting::DotLength);
    DashLengthEdit = Box(Setting::DashLength);
    DotDashPauseEdit = Box(Setting::DotDashPause);
    SpacePauseEdit = Box(Setting::SpacePause);
    LetterPauseEdit = Box(Setting::LetterPause);
    ImageWidthEdit = Box(Setting::ImageWidth);
    TopIndentEdit = Box(Setting::TopIndent);
    LeftIndentEdit = Box(Setting::LeftIndent);
    LineHeightEdit = Box(Setting::LineHeight);
    DotWidthEdit = Box(Setting::DotWidth);
    DashWidthEdit = Box(Setting::DashWidth);
    DotDashSpaceEdit = Box(Setting::DotDashSpace);
    SymbolSpaceEdit = Box(Setting::SymbolSpace);
    RowSpaceEdit = Box(Setting::RowSpace);
    CanvasImage = Swatch(Setting::CanvasColour);
    DotImage = Swatch(Setting::DotColour);
    DashImage = Swatch(Setting::DashColour);
    SpaceImage = Swatch(Setting::SpaceColour);
    CanvasBtn = buttons_[static_cast<size_t>(Setting::CanvasColour)];
    DotBtn = buttons_[static_cast<size_t>(Setting::DotColour)];
    DashBtn = buttons_[static_cast<size_t>(Setting::DashColour)];
    SpaceBtn = buttons_[static_cast<size_t>(Setting::SpaceColour)];

    // The durations start locked whatever preset is shown; only picking Custom in the list unlocks
    // them.
    SetDurationsLocked(true);
    SetTabOrder();
    // A new window starts from the initial settings, which its controls show.
    for (const SettingRow& row : SettingsTable)
        settings_.Set(row.setting, ControlValue(row.setting));
    // Connected after the loop above, so the first values are not written back to the controls
    // that gave them. The flag does the same for typing: a box the user has just emptied counts as
    // 1 in the model, and showing that would put a "1" under the cursor.
    connect(&settings_, &SettingsModel::Changed, this, [this](Setting setting) {
        if (!takingControlValue_)
            ShowSetting(setting);
    });
    ConnectHandlers();
    InstallFormKeys(*this);
    CentreOnScreenWhenShown(*this);
}

void TSettingsForm::SetTabOrder() {
    // OK, the page tabs, the shown page's controls, then Save Settings; the hidden page's
    // controls are skipped.
    const QList<QWidget*> order = {
        OKBtn,         PageControl1,   DefaultBtn1,      WPMBox,          PitchEdit,
        DotLengthEdit, DashLengthEdit, DotDashPauseEdit, SpacePauseEdit,  LetterPauseEdit,
        DefaultBtn2,   ImageWidthEdit, TopIndentEdit,    LeftIndentEdit,  LineHeightEdit,
        DotWidthEdit,  DashWidthEdit,  DotDashSpaceEdit, SymbolSpaceEdit, RowSpaceEdit,
        CanvasBtn,     DotBtn,         DashBtn,          SpaceBtn,        SaveSettingsBtn};
    // Each call links one neighbouring pair, so the pairs must be set from first to last to form a
    // single chain.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TSettingsForm::ConnectHandlers() {
    // The activated signal comes only from a pick by the user, even of the item already shown.
    // Setting the index from code does not send it, so loading a stored preset cannot overwrite
    // the stored durations.
    connect(WPMBox, &QComboBox::activated, this, &TSettingsForm::WPMBoxChange);
    // A second connection on this signal: TakeControlValue was connected first and so runs first,
    // and the model already has the new pitch when the preview is asked for.
    connect(PitchEdit, &TCSpinEdit::OnChange, this, &TSettingsForm::PitchEditChange);
    connect(DefaultBtn1, &TButton::OnClick, this, &TSettingsForm::DefaultBtn1Click);
    connect(DefaultBtn2, &TButton::OnClick, this, &TSettingsForm::DefaultBtn2Click);
    connect(SaveSettingsBtn, &TButton::OnClick, this, &TSettingsForm::SaveSettingsBtnClick);
    connect(CanvasBtn, &TButton::OnClick, this, &TSettingsForm::CanvasBtnClick);
    // A click on the square does the same as its button; the other three colours are paired
    // likewise.
    connect(CanvasImage, &TImage::OnClick, this, &TSettingsForm::CanvasBtnClick);
    connect(DotBtn, &TButton::OnClick, this, &TSettingsForm::DotBtnClick);
    connect(DotImage, &TImage::OnClick, this, &TSettingsForm::DotBtnClick);
    connect(DashBtn, &TButton::OnClick, this, &TSettingsForm::DashBtnClick);
    connect(DashImage, &TImage::OnClick, this, &TSettingsForm::DashBtnClick);
    connect(SpaceBtn, &TButton::OnClick, this, &TSettingsForm::SpaceBtnClick);
    connect(SpaceImage, &TImage::OnClick, this, &TSettingsForm::SpaceBtnClick);
}

void TSettingsForm::AddSettingControls() {
    // Rows lie 32 pixels apart, each group's first at the top of its line.
    constexpr int RowPitch = 32;
    const std::array<QGroupBox*, 3> groups = {GroupBox2, GroupBox1, GroupBox3};
    const std::array<int, 3> firstTops = {21, 21, 24};
    int lineStart = 0;
    for (int i = 0; i < SettingCount; ++i) {
        const SettingRow& row = SettingsTable[static_cast<size_t>(i)];
        // A new store line starts a new group, whose rows count from 0 again. This needs the rows
        // of one line to stand together in the table.
        if (i > 0 && row.storeLine != SettingsTable[static_cast<size_t>(i - 1)].storeLine)
            lineStart = i;
        const auto line = static_cast<size_t>(row.storeLine - 1);
        QWidget* group = groups[line];
        // The third row of the first group, for example, lies at 21 + 32 * 2 = 85.
        const int top = firstTops[line] + RowPitch * (i - lineStart);
        QWidget* control = nullptr;
        switch (row.kind) {
        case SettingKind::PresetList:
            // The list ignores `top` and places itself at 21, the first row of the sound group.
            control = AddPresetList(group, row);
            // Connected only after AddPresetList has filled the list and set its index. Those
            // steps change the index too, and the slot would then read WPMBox before it is set.
            connect(qobject_cast<QComboBox*>(control), &QComboBox::currentIndexChanged, this,
                    [this, setting = row.setting] { TakeControlValue(setting); });
            break;
        case SettingKind::NumberBox:
            // The sound page's boxes are wider and further left than the image page's.
            control = line == 0 ? AddNumberRow(group, top, 184, 73, row)
                                : AddNumberRow(group, top, 208, 65, row);
            connect(qobject_cast<TCSpinEdit*>(control), &TCSpinEdit::OnChange, this,
                    [this, setting = row.setting] { TakeControlValue(setting); });
            break;
        case SettingKind::ColourSwatch:
            // The button comes back through the reference into buttons_; the slots of settings
            // that are not colours stay null. No signal is connected here because FillImage itself
            // passes a swatch's colour to the model.
            control = AddColourRow(group, top, row, buttons_[static_cast<size_t>(i)]);
            break;
        }
        control->setObjectName(QString::fromUtf8(row.control));
        // Stored by table position but looked up by enum value in Box and Swatch, hence the need
        // for equal order.
        controls_[static_cast<size_t>(i)] = control;
    }
}

QComboBox* TSettingsForm::AddPresetList(QWidget* group, const SettingRow& row) {
    auto* list = new QComboBox(group);
    // The item order is the meaning of the stored index: 0 to 4 select the entries of
    // SpeedPresets, and 5 is CustomPresetIndex.
    list->addItems({QStringLiteral("5 wpm"), QStringLiteral("10 wpm"), QStringLiteral("15 wpm"),
                    QStringLiteral("21 wpm"), QStringLiteral("25 wpm"), QStringLiteral("Custom")});
    list->setGeometry(96, 21, 89, 21);
    auto* label = new QLabel(QString::fromUtf8(row.caption), group);
    // The width is 96 - 6 - 8 = 82, so the label runs from 8 to 90 and ends 6 pixels before the
    // list.
    label->setGeometry(8, 24, 96 - 6 - 8, 13);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    TieLabel(*label, *list);
    list->setCurrentIndex(row.defaultValue);
    return list;
}

TCSpinEdit* TSettingsForm::AddNumberRow(QWidget* group, int top, int boxLeft, int boxWidth,
                                        const SettingRow& row) {
    auto* box = new TCSpinEdit(row.defaultValue, row.maximum, row.step, group);
    box->setGeometry(boxLeft, top, boxWidth, 22);
    box->SetHint(QStringLiteral("Default: %1").arg(row.defaultValue), row.showsHint);
    // The label ends 6 pixels left of its box, its top 3 pixels below the box's top.
    auto* label = new QLabel(QString::fromUtf8(row.caption), group);
    // With boxLeft 184 the width is 174: the label runs from 4 to 178, 6 pixels short of the box.
    label->setGeometry(4, top + 3, boxLeft - 6 - 4, 13);
    // Needs the geometry set just above, since it compares the caption with the label's actual
    // width.
    NarrowToFit(*label);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    TieLabel(*label, *box);
    return box;
}

TImage* TSettingsForm::AddColourRow(QWidget* group, int top, const SettingRow& row,
                                    TButton*& button) {
    button = new TButton(QString::fromUtf8(row.caption), group);
    button->setGeometry(24, top, 75, 25);
    auto* bevel = new QFrame(group);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    // The frame is 17 by 17 at (112, top + 3) and the swatch 15 by 15 one pixel further in. The
    // swatch is created later, so it is stacked above the frame.
    bevel->setGeometry(112, top + 3, SwatchSize + 2, SwatchSize + 2);
    auto* swatch = new TImage(group);
    swatch->setGeometry(113, top + 4, SwatchSize, SwatchSize);
    // "Canvas..." names the "Canvas colour" swatch; its value is the colour.
    swatch->setAccessibleName(AccessibleNameOf(button->text()).remove(QStringLiteral("...")) +
                              QStringLiteral(" colour"));
    // The swatch is not in controls_ yet, so this paints it without touching the model; the
    // constructor passes the colour on later.
    FillImage(0, 0, row.defaultValue, *swatch);
    return swatch;
}

// Gives null for a setting that is not a number box. Callers use the result unchecked, so they
// must pass only number settings.
TCSpinEdit* TSettingsForm::Box(Setting setting) const {
    return qobject_cast<TCSpinEdit*>(controls_[static_cast<size_t>(setting)]);
}

// Gives null for other kinds of setting, and also for a colour whose row is still being built,
// which FillImage relies on.
TImage* TSettingsForm::Swatch(Setting setting) const {
    return qobject_cast<TImage*>(controls_[static_cast<size_t>(setting)]);
}

// The leading `::` calls the free function that does the painting; without it this method would
// call itself without end.
void TSettingsForm::FillImage(int startX, int startY, Colour colour, TImage& image) {
    ::FillImage(startX, startY, colour, image);
    // The value for Qt's accessibility clients; the description for the desktop's
    // accessibility bus, which carries only numeric values.
    const QString colourText = AccessibleColourText(ColourOf(image));
    image.SetAccessibleValue(colourText);
    image.setAccessibleDescription(colourText);
    // The image is recognised by its address. One that is not a registered swatch matches no row,
    // and the model stays as it is.
    for (const SettingRow& row : SettingsTable)
        if (row.kind == SettingKind::ColourSwatch && Swatch(row.setting) == &image)
            TakeControlValue(row.setting);
}

Colour TSettingsForm::ColourOf(const TImage& swatch) {
    // The picture is the only place where the control keeps its colour, so a fill that starts
    // beyond column 1 or row 1 does not change the swatch's value.
    return swatch.Pixel(1, 1);
}

void TSettingsForm::SetDurationsLocked(bool locked) {
    for (const Setting setting : DurationSettings) {
        TCSpinEdit* box = Box(setting);
        // WPMBoxChange sets the durations while they are locked, so the lock must hold back only
        // the user, not SetValue.
        box->setReadOnly(locked);
        // Locked boxes are grey (the button face), editable ones white (the window colour).
        QPalette palette = box->palette();
        // The colour is taken from the application's palette because the box's own Base may still
        // be the grey of an earlier lock.
        palette.setColor(QPalette::Base,
                         QApplication::palette().color(locked ? QPalette::Button : QPalette::Base));
        box->setPalette(palette);
    }
}

// ---- Presets and defaults ---------------------------------------------------

void TSettingsForm::WPMBoxChange() {
    // Locking first covers every outcome: only the Custom branch undoes it, and an index of -1
    // leaves the boxes locked.
    SetDurationsLocked(true);
    const int index = WPMBox->currentIndex();
    if (index >= 0 && index < static_cast<int>(SpeedPresets.size())) {
        const SpeedPreset& preset = SpeedPresets[static_cast<size_t>(index)];
        // Must list the values in the order of DurationSettings, as the loop pairs them by
        // position. Item 3 (21 wpm) gives dot 35, dash 170, dot-dash pause 75, space pause 310 and
        // letter pause 235.
        const std::array<int, 5> durations = {preset.dotLength, preset.dashLength,
                                              preset.dotDashPause, preset.spacePause,
                                              preset.letterPause};
        for (size_t i = 0; i < durations.size(); ++i)
            SetSetting(DurationSettings[i], durations[i]);
    } else if (index == CustomPresetIndex) {
        // Custom changes no duration, so the user goes on from the numbers of the last preset or
        // store.
        SetDurationsLocked(false);
    }
    if (const QString speed = SpeedTextOf(index); !speed.isEmpty())
        emit SpeedShown(speed);
}

void TSettingsForm::DefaultBtn1Click() {
    RestoreDefaults(1);
}

void TSettingsForm::DefaultBtn2Click() {
    // The image page covers two store lines: 2 for the sizes and 3 for the colours.
    RestoreDefaults(2);
    RestoreDefaults(3);
}

void TSettingsForm::RestoreDefaults(int storeLine) {
    // Rows whose restoredByDefault is false keep their present value.
    for (const SettingRow& row : SettingsTable)
        if (row.storeLine == storeLine && row.restoredByDefault)
            SetSetting(row.setting, row.defaultValue);
}

void TSettingsForm::SetSetting(Setting setting, int value) {
    // For a new value this already shows it through Changed. The call below matters when the value
    // is equal: an emptied box counts as 1, so setting 1 sends no signal, yet the box must show
    // the number again.
    settings_.Set(setting, value);
    // Shown even when the model held it already: a box's text becomes the number.
    ShowSetting(setting);
}

void TSettingsForm::ShowSetting(Setting setting) {
    const int value = settings_.Value(setting);
    switch (RowOf(setting).kind) {
    case SettingKind::PresetList:
        // If the index changes, the list reports it and TakeControlValue hands the same number to
        // the model, which ignores it. The exchange ends there.
        WPMBox->setCurrentIndex(value);
        break;
    case SettingKind::NumberBox:
        Box(setting)->SetValue(value);
        break;
    case SettingKind::ColourSwatch:
        FillImage(0, 0, value, *Swatch(setting));
        break;
    }
}

void TSettingsForm::TakeControlValue(Setting setting) {
    // The slots of Changed run inside Set, so the flag covers exactly this one change. Other
    // listeners to the model still hear of it.
    takingControlValue_ = true;
    settings_.Set(setting, ControlValue(setting));
    takingControlValue_ = false;
}

int TSettingsForm::ControlValue(Setting setting) const {
    switch (RowOf(setting).kind) {
    case SettingKind::PresetList:
        return WPMBox->currentIndex();
    case SettingKind::NumberBox:
        return Box(setting)->ShownValue();
    case SettingKind::ColourSwatch:
        // Leaves the switch for the return below, so that every path of the function returns a
        // value.
        break;
    }
    return ColourOf(*Swatch(setting));
}

void TSettingsForm::PitchEditChange() {
    // An empty box is a moment in retyping the number, not a pitch to sound.
    if (PitchEdit->Text().isEmpty())
        return;
    emit PreviewRequested(PitchEdit->Value(), 120);
}

void TSettingsForm::ChooseColour(TImage& swatch) {
    // The dialog opens on the colour of the swatch being changed, the one the user sees.
    const std::optional<Colour> chosen = Dialogs().ChooseColour(ColourOf(swatch));
    // No value means that the dialog was cancelled; swatch and model keep their colour.
    if (!chosen)
        return;
    // The member FillImage also updates the model, so no separate Set is needed.
    FillImage(0, 0, *chosen, swatch);
}

// ---- Settings.dat -----------------------------------------------------------

QString TSettingsForm::StorePath() const {
    // Joined without a separator, as the folder's path must already end in "/".
    return programFolder_ + QStringLiteral("Settings.dat");
}

void TSettingsForm::LoadSettings() {
    // A directory of that name counts as no store at all; anything else that is not a
    // plain file (a FIFO, a device) is a store that cannot be read.
    const SettingsFile loaded = LoadSettingsFile(StorePath());
    // Tested before anything is set, so a store that cannot be read leaves all settings untouched.
    // A store that does not exist is not an error: `read` is 0, the loop does nothing and no
    // message appears.
    if (loaded.unreadable) {
        Dialogs().MessageDlg(
            QStringLiteral("Settings were not loaded. Please make sure the disk is accessable."),
            MsgDlgType::mtError, false);
        return;
    }
    // A store that ends early or breaks off keeps what was read; the rest stays as it is.
    for (int i = 0; i < loaded.read; ++i)
        SetSetting(SettingsTable[static_cast<size_t>(i)].setting,
                   loaded.settings.values[static_cast<size_t>(i)]);
    // The status bar names the stored speed. The durations keep their lock: only picking
    // an item in the list changes it.
    if (loaded.read > 0)
        if (const QString speed = SpeedTextOf(WPMBox->currentIndex()); !speed.isEmpty())
            emit SpeedShown(speed);
}

void TSettingsForm::SaveSettingsBtnClick() {
    const QString path = StorePath();
    // stat and chmod take the path as bytes in the file system's encoding, not as a QString.
    const QByteArray nativePath = QFile::encodeName(path);
    // Read-only is the owner's write permission clear in the file's mode (Qt's own
    // permission check asks the system for access, which root is always granted).
    struct stat status {};
    // Remembers that the mode was changed here, so that a failed save can undo it. When it is
    // true, `status` holds the mode from before.
    bool madeWritable = false;
    // On a first save there is no file, so the question is skipped and the store is simply
    // created.
    if (QFileInfo(path).isFile() && ::stat(nativePath.constData(), &status) == 0 &&
        !(status.st_mode & S_IWUSR)) {
        const MsgDlgBtn answer = Dialogs().MessageDlg(
            QStringLiteral(
                "The settings file is read-only. Do you want to make this file write able?"),
            MsgDlgType::mtConfirmation, true);
        // Anything but Yes counts as a refusal and leaves both the file and its mode alone.
        if (answer != MsgDlgBtn::mbYes) {
            Dialogs().ShowMessage(QStringLiteral("Settings NOT saved."));
            return;
        }
        // The mask 07777 drops the file type and keeps the permission bits; adding the owner's
        // write bit turns 0444 into 0644, for example.
        if (::chmod(nativePath.constData(), (status.st_mode & 07777) | S_IWUSR) != 0) {
            Dialogs().MessageDlg(
                QStringLiteral("Unable to make the settings file write able. Please make "
                               "sure it is not on a write protected disk."),
                MsgDlgType::mtError, false);
            return;
        }
        madeWritable = true;
    }
    const QString notSaved = QStringLiteral(
        "Settings were not saved. Please make sure the disk is not write protected.");
    // Kept in a named variable because the view passed to ReplaceFile does not own the bytes and
    // needs them to last through the call.
    const std::string text = FormatSettingsStore(settings_.Values());
    // The new store replaces the old one only once it is complete and on the disk: a
    // failed save (a full disk) leaves the old store as it was.
    if (ReplaceFile(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))) !=
        ReplaceStatus::Replaced) {
        // Nothing was saved, so the store keeps the permissions it had as well.
        if (madeWritable)
            ::chmod(nativePath.constData(), status.st_mode & 07777);
        // Reported only after the mode is restored. The live settings keep their values, so the
        // user can try again.
        Dialogs().MessageDlg(notSaved, MsgDlgType::mtError, false);
        return;
    }
    Dialogs().ShowMessage(QStringLiteral("Settings saved."));
}
