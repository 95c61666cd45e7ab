// The playback run: a state machine on one timer that follows the keying timeline.
#include "TMainForm.h"

#include "TChartForm.h"
#include "engine/InputText.h"
#include "files/MetafileHelperProcess.h"
#include "platform/DialogService.h"
#include "platform/FrameworkError.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"
#include "sound/ToneOutput.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <climits>

// ---- Keying ----------------------------------------------------------------

void TMainForm::PlayLetter(char32_t letter) {
    letterSteps_ = LetterSteps(letter, SettingsForm->Keying());
    nextStep_ = 0;
    tonesSent_ = 0;
    const std::optional<ScheduledTime> start = timeline_.Current();
    if (sentAhead_) {
        // The letter was read again just now: tones sent for what it was before an edit
        // give way to its own.
        if (start && sentAhead_->steps == letterSteps_ && sentAhead_->start.at == start->at)
            tonesSent_ = letterSteps_.size();
        else
            output_->CancelSoundSlot(ToneBuffer, sentAhead_->start);
        sentAhead_.reset();
    }
    SendLetterTones();
    // The next letter's tones follow this one's, with the whole letter as their lead.
    if (runState_ == RunState::Playing) {
        ScheduledTime next = *timeline_.Current();
        next.at += StepsLength(letterSteps_) + Milliseconds(letterPause_);
        SendNextLetterAhead(next);
    }
    ContinueLetter();
}

void TMainForm::SendLetterTones() {
    if (tonesSent_ > nextStep_)
        return;
    // Only a tone to come asks the schedule for its time.
    const bool toneLeft =
        SoundsLoaded &&
        std::any_of(letterSteps_.begin() + static_cast<long>(nextStep_), letterSteps_.end(),
                    [](const KeyingStep& s) { return s.kind == KeyingStep::Kind::Tone; });
    tonesSent_ =
        toneLeft ? SendTones(letterSteps_, nextStep_, timeline_.ToneStart()) : letterSteps_.size();
}

void TMainForm::ContinueLetter() {
    while (nextStep_ < letterSteps_.size()) {
        SendLetterTones();
        const KeyingStep step = letterSteps_[nextStep_++];
        switch (step.kind) {
        case KeyingStep::Kind::Bar:
            DrawSymbol(step.amount, step.colour);
            break;
        case KeyingStep::Kind::Tone:
            // Without sound a tone takes no time either.
            if (!SoundsLoaded)
                break;
            StepAt(timeline_.Advance(Milliseconds(step.amount)), &TMainForm::ContinueLetter);
            return;
        case KeyingStep::Kind::Pause:
            StepAt(timeline_.Advance(Milliseconds(step.amount)), &TMainForm::ContinueLetter);
            return;
        }
    }
    LetterKeyed();
}

size_t TMainForm::SendTones(const std::vector<KeyingStep>& steps, size_t first,
                            std::optional<ScheduledTime> at) {
    size_t next = first;
    while (next < steps.size()) {
        const KeyingStep& step = steps[next++];
        if (step.kind == KeyingStep::Kind::Tone) {
            PlayTone(step.pitch, step.amount, at);
            // Untimed, a tone sounds as soon as it is sent: each waits for its step.
            if (!at)
                break;
        }
        if (at && step.kind != KeyingStep::Kind::Bar)
            at->at += Milliseconds(step.amount);
    }
    return next;
}

void TMainForm::SendNextLetterAhead(const ScheduledTime& start) {
    const std::shared_ptr<const std::u32string> text = InputText();
    // Past its time, as after a stall, the letter is sent at its own moment instead.
    if (!SoundsLoaded || position_ >= text->size() ||
        AppClock().Now() - start.at > MaxRequestLateness)
        return;
    try {
        std::vector<KeyingStep> steps = LetterSteps((*text)[position_], SettingsForm->Keying());
        SendTones(steps, 0, start);
        sentAhead_ = SentAhead{std::move(steps), start};
    } catch (const FrameworkError&) {
        // Reading the letter again at its own moment reports the error as always.
    }
}

void TMainForm::PlayTone(int pitch, int duration, std::optional<ScheduledTime> at) {
    SoundTone(ToneBuffer, pitch, duration, at);
}

void TMainForm::PreviewTone(int pitch, int duration) {
    SoundTone(PreviewBuffer, pitch, duration, std::nullopt);
}

void TMainForm::SoundTone(int voice, int pitch, int duration, std::optional<ScheduledTime> at) {
    if (!SoundsLoaded)
        return;
    output_->SetSoundVolume(voice, 100);
    output_->SetSoundFrequency(voice, static_cast<std::uint32_t>(pitch));
    // The stop goes with the start: the output keeps the tone's length exactly,
    // whatever the window thread is doing when the tone should end.
    output_->PlaySoundSlot(voice, 0, at, Milliseconds(duration));
}

void TMainForm::DrawSymbol(int width, Colour colour) {
    const int height = SettingsForm->SettingValue(Setting::LineHeight);
    // An empty bar touches nothing, not even a picture of another kind.
    if (width > 0 && height > 0) {
        const int x = CursorX;
        const int y = CursorY;
        ShowWhenHeard(
            [this, x, y, width, height, colour] { Image1->FillRect(x, y, width, height, colour); });
    }
    CursorX = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(CursorX) + width, INT_MIN, INT_MAX));
}

// ---- Playback run ----------------------------------------------------------

void TMainForm::GoBtnClick() {
    // A run never starts while a metafile load is drawing its picture.
    if (shuttingDown_ || metafileJob_)
        return;
    // A letter keyed on its own, or a run Go reached while it played, ends here.
    HaltRun();
    RunStep(&TMainForm::StartRun);
}

void TMainForm::StartRun() {
    TSettingsForm& settings = *SettingsForm;
    letterPause_ = settings.SettingValue(Setting::LetterPause);
    StatusBar1->SetPanelText(0, QStringLiteral("Playing."));
    StopBtn->setEnabled(true);
    PauseBtn->setEnabled(true);
    GoBtn->setEnabled(false);
    RichEdit2->clear();
    runText_ = InputText();
    widths_ = settings.Widths();
    const int imageWidth = settings.SettingValue(Setting::ImageWidth);
    SetUpCodeImage(*Image1, ChartForm->Chart(), imageWidth, settings.Layout(),
                   settings.CanvasColour());
    DescribeCodeRows(1);
    timeline_.Start();
    runState_ = RunState::Playing;
    position_ = 1;
    if (position_ <= runText_->size())
        StartLetter();
    else
        FinishRun();
}

void TMainForm::StartLetter() {
    const auto length = static_cast<long long>(runText_->size());
    const auto currentLength = static_cast<long long>(InputText()->size());
    const QString progress = ProgressText(static_cast<long long>(position_), length, currentLength);
    ShowWhenHeard([this, progress, text = runText_, position = position_] {
        // The progress changes with every letter: a screen reader hears it at most once
        // a second.
        StatusBar1->SetPanelText(0, progress, TStatusBar::Announce::AtMostOncePerSecond);
        playedText_->Show(text, position);
    });
    PlayLetter((*runText_)[position_ - 1]);
}

void TMainForm::LetterKeyed() {
    // A letter keyed on its own ends with its last step.
    if (runState_ != RunState::Playing)
        return;
    ShowWhenHeard([this] { RichEdit2->moveCursor(QTextCursor::End); });
    const Clock::TimePoint next = timeline_.Advance(Milliseconds(letterPause_));
    // Not yet sent with this letter, as after Resume: the pause is its lead.
    if (!sentAhead_)
        SendNextLetterAhead(*timeline_.Current());
    StepAt(next, &TMainForm::NextLetter);
}

void TMainForm::NextLetter() {
    TSettingsForm& settings = *SettingsForm;
    const bool rowFull = AdvanceCursor(*Image1, widths_);
    ScrollBox1->horizontalScrollBar()->setValue(FollowingScrollX(CursorX));
    if (rowFull) {
        WrapRow(*Image1, settings.Layout(), settings.CanvasColour());
        DescribeCodeRows(codeRows_ + 1);
        ScrollBox1->verticalScrollBar()->setValue(Image1->height());
    }
    // Edits take effect from the next letter on: the position keeps counting in the
    // text as it is now.
    runText_ = InputText();
    ++position_;
    if (position_ <= runText_->size())
        StartLetter();
    else
        FinishRun();
}

void TMainForm::FinishRun() {
    ShowAllHeard();
    playedText_->Flush();
    runState_ = RunState::Idle;
    timeline_.Stop();
    StopBtn->Click();
    StatusBar1->SetPanelText(0, QStringLiteral("Ready."));
}

void TMainForm::StepAt(Clock::TimePoint deadline, Step step) {
    pendingStep_ = step;
    runTimer_.StartAt(deadline, [this] { RunStep(pendingStep_); });
}

void TMainForm::RunStep(Step step) {
    try {
        (this->*step)();
    } catch (const FrameworkError& error) {
        // What waited to be shown goes with the run.
        heardTimer_.Stop();
        heard_.clear();
        HaltRun();
        Dialogs().ShowException(error.Message());
        Dialogs().MessageDlg(QStringLiteral("Error playing morse code. - GoBtnClick()"),
                             MsgDlgType::mtError, false);
        StopBtn->Click();
        // The run has ended, and the panel says so rather than keep the last progress
        // text.
        StatusBar1->SetPanelText(0, QStringLiteral("Ready."));
    }
}

void TMainForm::ShowWhenHeard(std::function<void()> show) {
    const std::optional<ScheduledTime> at = timeline_.Current();
    if (heard_.empty() && HeardAt(at) <= AppClock().Now()) {
        show();
        return;
    }
    heard_.push_back({at, std::move(show)});
    if (!heardTimer_.Active())
        ShowHeard();
}

void TMainForm::ShowHeard() {
    const Clock::TimePoint now = AppClock().Now();
    while (!heard_.empty() && HeardAt(heard_.front().at) <= now) {
        const std::function<void()> show = std::move(heard_.front().show);
        heard_.pop_front();
        show();
    }
    // The output may have moved a late schedule on since: each wait asks afresh.
    if (!heard_.empty())
        heardTimer_.StartAt(HeardAt(heard_.front().at), [this] { RunStep(&TMainForm::ShowHeard); });
}

void TMainForm::ShowAllHeard() {
    heardTimer_.Stop();
    while (!heard_.empty()) {
        const std::function<void()> show = std::move(heard_.front().show);
        heard_.pop_front();
        show();
    }
}

Clock::TimePoint TMainForm::HeardAt(const std::optional<ScheduledTime>& at) const {
    // Outside a run, or without sound, a step is shown when it is taken.
    if (!at || !SoundsLoaded)
        return Clock::TimePoint::min();
    return output_->HeardAt(ToneBuffer, *at);
}

void TMainForm::HaltRun() {
    // The picture is completed first: an error in it ends the run through the error
    // boxes, which leave nothing more to show.
    if (!heard_.empty())
        RunStep(&TMainForm::ShowAllHeard);
    const bool keying = runState_ != RunState::Idle || runTimer_.Active();
    runTimer_.Stop();
    pendingStep_ = nullptr;
    letterSteps_.clear();
    nextStep_ = 0;
    tonesSent_ = 0;
    sentAhead_.reset();
    if (runState_ != RunState::Idle)
        playedText_->Flush();
    // The sounding tone falls silent with its usual fade, and what was scheduled after
    // it is cancelled.
    if (keying && SoundsLoaded)
        output_->StopSoundSlot(ToneBuffer);
    timeline_.Stop();
    runState_ = RunState::Idle;
}

void TMainForm::StopBtnClick() {
    const bool running = runState_ != RunState::Idle;
    HaltRun();
    PauseBtn->setText(QStringLiteral("&Pause"));
    // Read before disabling: the toolkit moves the focus off a disabled button at once.
    const QWidget* focused = focusWidget();
    const bool focusToGo = !focused || focused == this || focused == StopBtn || focused == PauseBtn;
    PauseBtn->setEnabled(false);
    StopBtn->setEnabled(false);
    GoBtn->setEnabled(!metafileJob_);
    if (focusToGo)
        GoBtn->setFocus();
    if (running)
        StatusBar1->SetPanelText(0, QStringLiteral("Process stopped. Ready."));
}

void TMainForm::PauseBtnClick() {
    if (runState_ == RunState::Playing) {
        RunStep(&TMainForm::ShowAllHeard);
        // An error in the picture has ended the run.
        if (runState_ != RunState::Playing)
            return;
        runState_ = RunState::Paused;
        // What is left of the step in progress is played on Resume.
        pausedLeft_ = runTimer_.Active()
                          ? std::max(runTimer_.Deadline() - AppClock().Now(), Clock::Duration{})
                          : Clock::Duration{};
        runTimer_.Stop();
        // What was sent ahead is cancelled with the sounding tone, and sent again on
        // Resume from the step in progress on.
        if (SoundsLoaded)
            output_->StopSoundSlot(ToneBuffer);
        tonesSent_ = nextStep_;
        sentAhead_.reset();
        timeline_.Stop();
        playedText_->Flush();
        PauseBtn->setText(QStringLiteral("&Resume"));
        StatusBar1->SetPanelText(0, QStringLiteral("Process paused."));
    } else if (runState_ == RunState::Paused) {
        runState_ = RunState::Playing;
        PauseBtn->setText(QStringLiteral("&Pause"));
        StatusBar1->SetPanelText(0, QStringLiteral("Playing."));
        // A new schedule: the output places the rest afresh.
        timeline_.Start();
        StepAt(timeline_.Advance(pausedLeft_), pendingStep_);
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
