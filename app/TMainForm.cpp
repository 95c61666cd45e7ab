#include "TMainForm.h"

#include "TAboutForm.h"
#include "TChartForm.h"
#include "TextLoad.h"
#include "engine/CodeImage.h"
#include "engine/InputText.h"
#include "files/PictureFiles.h"
#include "files/TextFiles.h"
#include "platform/DialogService.h"
#include "platform/FrameworkError.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"
#include "sound/SoundDevice.h"
#include "sound/SoundTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <climits>

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
    SetUpLayout();
    playedText_.emplace(*RichEdit2);
    connect(GoBtn, &TButton::OnClick, this, &TMainForm::GoBtnClick);
    connect(StopBtn, &TButton::OnClick, this, &TMainForm::StopBtnClick);
    connect(PauseBtn, &TButton::OnClick, this, &TMainForm::PauseBtnClick);
    connect(ExitBtn, &TButton::OnClick, this, &TMainForm::ExitBtnClick);
    connect(SettingsBtn, &TButton::OnClick, this, &TMainForm::SettingsBtnClick);
    connect(ViewChartBtn, &TButton::OnClick, this, &TMainForm::ViewChartBtnClick);
    connect(AboutBtn, &TButton::OnClick, this, &TMainForm::AboutBtnClick);
    connect(ClearTextBtn, &TButton::OnClick, this, &TMainForm::ClearTextBtnClick);
    connect(LoadTextBtn, &TButton::OnClick, this, &TMainForm::LoadTextBtnClick);
    connect(SaveTextBtn, &TButton::OnClick, this, &TMainForm::SaveTextBtnClick);
    connect(SaveImageBtn, &TButton::OnClick, this, &TMainForm::SaveImageBtnClick);
    connect(LoadImageBtn, &TButton::OnClick, this, &TMainForm::LoadImageBtnClick);
    connect(RichEdit1, &QPlainTextEdit::textChanged, this, [this] {
        inputChanged_ = true;
        RichEdit1Change();
    });
    DirLbl->setText(QDir::currentPath() + QStringLiteral("/"));
    DescribeCodeRows(0);
    InitSounds();
}

TMainForm::~TMainForm() = default;

void TMainForm::DescribeCodeRows(int rows) {
    codeRows_ = rows;
    Image1->setAccessibleDescription(rows == 1 ? QStringLiteral("1 row")
                                               : QStringLiteral("%1 rows").arg(rows));
}

// ---- Start and end ---------------------------------------------------------

QString TMainForm::ProgramFolder() const {
    return DirLbl->text();
}

void TMainForm::ShowSpeedText(const QString& text) {
    StatusBar1->SetPanelText(1, text);
}

void TMainForm::SettingsBtnClick() {
    SettingsForm->exec();
}

void TMainForm::ShutDown() {
    shuttingDown_ = true;
    StopBtn->Click();
    QCoreApplication::quit();
    // A run in progress unwinds at once instead of waiting out its tones and pauses,
    // and the sound stops with the device.
    AppClock().EndWaits();
    CloseSoundDevice();
    showMinimized();
    AppClock().ProcessMessages();
    QCoreApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    ExitBtn->Click();
    QWidget::closeEvent(event);
}

// ---- Files and side windows ------------------------------------------------

void TMainForm::LoadTextBtnClick() {
    if (!OpenDialog1.Execute())
        return;
    textLoad_.reset();
    textLoad_ = std::make_unique<TextLoad>(*RichEdit1, OpenDialog1.FileName);
    connect(textLoad_.get(), &TextLoad::Loaded, this,
            [this](std::shared_ptr<const std::u32string> input) {
                // The run's view of the text was made with it, off the window thread.
                inputText_ = std::move(input);
                inputChanged_ = false;
                RichEdit1Change();
            });
    connect(textLoad_.get(), &TextLoad::Failed, this,
            [](const QString& message) { Dialogs().ShowException(message); });
}

bool TMainForm::LoadingText() const {
    return textLoad_ && textLoad_->Busy();
}

void TMainForm::ClearTextBtnClick() {
    textLoad_.reset();
    RichEdit1->clear();
    RichEdit2->clear();
}

void TMainForm::SaveTextBtnClick() {
    if (!SaveDialog1.Execute())
        return;
    if (textLoad_)
        textLoad_->Finish();
    WriteTextFile(SaveDialog1.FileName, RichEdit1->toPlainText());
}

void TMainForm::SaveImageBtnClick() {
    if (!SavePicDlg.Execute())
        return;
    Image1->SetAutoSize(true);
    // An empty picture writes nothing.
    if (const Graphic* graphic = Image1->GetPicture().GetGraphic())
        SavePictureFile(*graphic, SavePicDlg.FileName);
    Image1->SetAutoSize(false);
}

void TMainForm::LoadImageBtnClick() {
    if (!OpenPicDlg.Execute())
        return;
    Image1->SetGraphic(LoadPictureFile(OpenPicDlg.FileName));
    // The picture is seen whole: the display takes its size, and the scroll box scrolls
    // over a picture larger than the view, whatever the auto-size.
    Image1->resize(Image1->GetPicture().Width(), Image1->GetPicture().Height());
    Image1->setAccessibleDescription(QStringLiteral("A loaded picture, %1 by %2 pixels")
                                         .arg(Image1->GetPicture().Width())
                                         .arg(Image1->GetPicture().Height()));
    // A new picture is seen from its top-left corner, wherever a run left the view.
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
}

void TMainForm::ViewChartBtnClick() {
    ChartForm->exec();
}

void TMainForm::AboutBtnClick() {
    AboutForm->exec();
}

// ---- Keying ----------------------------------------------------------------

void TMainForm::PlayLetter(char32_t letter) {
    KeyLetter(letter, SettingsForm->Keying(), *this);
}

void TMainForm::PlayTone(int pitch, int duration) {
    SoundTone(ToneBuffer, pitch, duration, timeline_);
}

void TMainForm::PreviewTone(int pitch, int duration) {
    KeyingTimeline untimed;
    SoundTone(PreviewBuffer, pitch, duration, untimed);
}

void TMainForm::SoundTone(int slot, int pitch, int duration, KeyingTimeline& timeline) {
    if (!SoundsLoaded || StopBtn->Tag == 1)
        return;
    SetSoundVolume(slot, 100);
    SetSoundFrequency(slot, static_cast<std::uint32_t>(pitch));
    // The stop goes with the start: the output keeps the tone's length exactly,
    // whatever the window thread is doing when the tone should end.
    PlaySoundSlot(slot, 0, timeline.ToneStart(), Milliseconds(duration));
    AppClock().ProcessMessages();
    timeline.Wait(duration);
}

void TMainForm::DrawSymbol(int width, Colour colour) {
    const int height = SettingsForm->SettingValue(Setting::LineHeight);
    // An empty bar touches nothing, not even a picture of another kind.
    if (width > 0 && height > 0)
        Image1->FillRect(CursorX, CursorY, width, height, colour);
    CursorX = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(CursorX) + width, INT_MIN, INT_MAX));
    AppClock().ProcessMessages();
}

void TMainForm::Pause(int ms) {
    timeline_.Wait(ms);
}

// ---- Playback run ----------------------------------------------------------

void TMainForm::GoBtnClick() {
    if (shuttingDown_)
        return;
    if (runActive_) {
        // This Go came from inside the old run's waits: starting here would nest the
        // new run in the old one, which would go on playing when the new one ends.
        goDeferred_ = true;
        GoBtn->setEnabled(false);
        StopBtn->setEnabled(true);
        return;
    }
    runActive_ = true;
    // Whatever ends the run, even an error the run does not catch, Go works again.
    const auto ended = qScopeGuard([this] { runActive_ = false; });
    do {
        goDeferred_ = false;
        PlayRun();
    } while (goDeferred_ && !shuttingDown_);
}

void TMainForm::PlayRun() {
    try {
        TSettingsForm& settings = *SettingsForm;
        const int letterPause = settings.SettingValue(Setting::LetterPause);
        StatusBar1->SetPanelText(0, QStringLiteral("Playing."));
        StopBtn->Tag = 0;
        PauseBtn->Tag = 0;
        StopBtn->setEnabled(true);
        PauseBtn->setEnabled(true);
        GoBtn->setEnabled(false);
        RichEdit2->clear();
        AppClock().ProcessMessages();
        std::shared_ptr<const std::u32string> text = InputText();
        const RunWidths widths = settings.Widths();
        const int imageWidth = settings.SettingValue(Setting::ImageWidth);
        SetUpCodeImage(*Image1, ChartForm->Chart(), imageWidth, settings.Layout(),
                       settings.CanvasColour());
        DescribeCodeRows(1);
        timeline_.Start();

        for (size_t position = 1; position <= text->size(); ++position) {
            const auto length = static_cast<long long>(text->size());
            const auto currentLength = static_cast<long long>(InputText()->size());
            // The progress changes with every letter: a screen reader hears it at most
            // once a second.
            StatusBar1->SetPanelText(
                0, ProgressText(static_cast<long long>(position), length, currentLength),
                TStatusBar::Announce::AtMostOncePerSecond);
            playedText_->Show(text, position);
            AppClock().ProcessMessages();
            PlayLetter((*text)[position - 1]);
            RichEdit2->moveCursor(QTextCursor::End);
            AppClock().ProcessMessages();
            if (PauseBtn->Tag == 1 || StopBtn->Tag == 1)
                playedText_->Flush();
            if (PauseBtn->Tag == 1) {
                // Sleep until input arrives: a paused run uses no processor.
                while (PauseBtn->Tag == 1)
                    AppClock().WaitForMessages();
                timeline_.Start();
            }
            if (StopBtn->Tag == 1) {
                StopBtn->Tag = 0;
                StatusBar1->SetPanelText(0, QStringLiteral("Process stopped. Ready."));
                timeline_.Stop();
                return;
            }
            timeline_.Wait(letterPause);
            const bool rowFull = AdvanceCursor(*Image1, widths);
            ScrollBox1->horizontalScrollBar()->setValue(FollowingScrollX(CursorX));
            if (rowFull) {
                WrapRow(*Image1, settings.Layout(), settings.CanvasColour());
                DescribeCodeRows(codeRows_ + 1);
                ScrollBox1->verticalScrollBar()->setValue(Image1->height());
            }
            text = InputText();
        }
        playedText_->Flush();
        StopBtn->Click();
        StatusBar1->SetPanelText(0, QStringLiteral("Ready."));
    } catch (const FrameworkError& error) {
        Dialogs().ShowException(error.Message());
        Dialogs().MessageDlg(QStringLiteral("Error playing morse code. - GoBtnClick()"),
                             MsgDlgType::mtError, false);
        StopBtn->Click();
        // Deliberately not the last progress text: the run has ended, so the panel must
        // not claim it still plays.
        StatusBar1->SetPanelText(0, QStringLiteral("Ready."));
    }
    // A run that ended by itself leaves no stop request behind, so the pitch preview
    // sounds until the next run.
    StopBtn->Tag = 0;
    timeline_.Stop();
}

void TMainForm::StopBtnClick() {
    goDeferred_ = false;
    StopBtn->Tag = 1;
    PauseBtn->Tag = 0;
    PauseBtn->setText(QStringLiteral("&Pause"));
    // Read before disabling: the toolkit moves the focus off a disabled button at once.
    const QWidget* focused = focusWidget();
    const bool focusToGo = !focused || focused == this || focused == StopBtn || focused == PauseBtn;
    PauseBtn->setEnabled(false);
    StopBtn->setEnabled(false);
    GoBtn->setEnabled(true);
    if (focusToGo)
        GoBtn->setFocus();
    AppClock().ProcessMessages();
}

void TMainForm::PauseBtnClick() {
    if (PauseBtn->Tag == 0) {
        PauseBtn->Tag = 1;
        PauseBtn->setText(QStringLiteral("&Resume"));
        StatusBar1->SetPanelText(0, QStringLiteral("Process paused."));
    } else {
        PauseBtn->Tag = 0;
        PauseBtn->setText(QStringLiteral("&Pause"));
        StatusBar1->SetPanelText(0, QStringLiteral("Playing."));
    }
}

void TMainForm::RichEdit1Change() {
    StatusBar1->SetPanelText(2, LengthText(static_cast<long long>(InputText()->size())),
                             TStatusBar::Announce::AtMostOncePerSecond);
}

std::shared_ptr<const std::u32string> TMainForm::InputText() {
    if (inputChanged_ || !inputText_) {
        inputText_ = std::make_shared<const std::u32string>(InputTextOf(RichEdit1->toPlainText()));
        inputChanged_ = false;
    }
    return inputText_;
}
