#include "PlaybackRun.h"

#include "engine/InputText.h"
#include "platform/DialogService.h"
#include "platform/FrameworkError.h"
#include "settings/SettingsModel.h"
#include "sound/ToneOutput.h"

#include <algorithm>
#include <climits>

PlaybackRun::PlaybackRun(PlaybackView& view, const SettingsModel& settings)
    : view_(view), settings_(settings) {}

// ---- Keying ----------------------------------------------------------------

void PlaybackRun::PlayLetter(char32_t letter) {
    letterSteps_ = LetterSteps(letter, settings_.Keying());
    nextStep_ = 0;
    tonesSent_ = 0;
    const std::optional<ScheduledTime> start = timeline_.Current();
    if (sentAhead_) {
        // The letter was read again just now: tones sent for what it was before an edit
        // give way to its own.
        if (start && sentAhead_->steps == letterSteps_ && sentAhead_->start.at == start->at)
            tonesSent_ = letterSteps_.size();
        else if (const RunTone tone = view_.Tone(); tone.output)
            tone.output->CancelSoundSlot(tone.voice, sentAhead_->start);
        sentAhead_.reset();
    }
    SendLetterTones();
    // The next letter's tones follow this one's, with the whole letter as their lead.
    if (state_ == RunState::Playing) {
        ScheduledTime next = *timeline_.Current();
        next.at += StepsLength(letterSteps_) + Milliseconds(letterPause_);
        SendNextLetterAhead(next);
    }
    ContinueLetter();
}

void PlaybackRun::SendLetterTones() {
    if (tonesSent_ > nextStep_)
        return;
    // Only a tone to come asks the schedule for its time.
    const bool toneLeft =
        view_.Tone().output &&
        std::any_of(letterSteps_.begin() + static_cast<long>(nextStep_), letterSteps_.end(),
                    [](const KeyingStep& s) { return s.kind == KeyingStep::Kind::Tone; });
    tonesSent_ =
        toneLeft ? SendTones(letterSteps_, nextStep_, timeline_.ToneStart()) : letterSteps_.size();
}

void PlaybackRun::ContinueLetter() {
    while (nextStep_ < letterSteps_.size()) {
        SendLetterTones();
        const KeyingStep step = letterSteps_[nextStep_++];
        switch (step.kind) {
        case KeyingStep::Kind::Bar:
            DrawSymbol(step.amount, step.colour);
            break;
        case KeyingStep::Kind::Tone:
            // Without sound a tone takes no time either.
            if (!view_.Tone().output)
                break;
            StepAt(timeline_.Advance(Milliseconds(step.amount)), &PlaybackRun::ContinueLetter);
            return;
        case KeyingStep::Kind::Pause:
            StepAt(timeline_.Advance(Milliseconds(step.amount)), &PlaybackRun::ContinueLetter);
            return;
        }
    }
    LetterKeyed();
}

size_t PlaybackRun::SendTones(const std::vector<KeyingStep>& steps, size_t first,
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

void PlaybackRun::SendNextLetterAhead(const ScheduledTime& start) {
    const std::shared_ptr<const std::u32string> text = view_.InputText();
    // Past its time, as after a stall, the letter is sent at its own moment instead.
    if (!view_.Tone().output || position_ >= text->size() ||
        AppClock().Now() - start.at > MaxRequestLateness)
        return;
    try {
        std::vector<KeyingStep> steps = LetterSteps((*text)[position_], settings_.Keying());
        SendTones(steps, 0, start);
        sentAhead_ = SentAhead{std::move(steps), start};
    } catch (const FrameworkError&) {
        // Reading the letter again at its own moment reports the error as always.
    }
}

void PlaybackRun::PlayTone(int pitch, int duration, std::optional<ScheduledTime> at) {
    if (const RunTone tone = view_.Tone(); tone.output)
        tone.output->SoundTone(tone.voice, pitch, Milliseconds(duration), at);
}

void PlaybackRun::DrawSymbol(int width, Colour colour) {
    const int height = settings_.Value(Setting::LineHeight);
    // An empty bar touches nothing, not even a picture of another kind.
    if (width > 0 && height > 0) {
        const int x = CursorX;
        const int y = CursorY;
        ShowWhenHeard(
            [this, x, y, width, height, colour] { view_.PaintBar(x, y, width, height, colour); });
    }
    CursorX = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(CursorX) + width, INT_MIN, INT_MAX));
}

// ---- The run's states ------------------------------------------------------

void PlaybackRun::Go() {
    // A letter keyed on its own, or a run Go reached while it played, ends here.
    HaltRun();
    RunStep(&PlaybackRun::StartRun);
}

void PlaybackRun::StartRun() {
    letterPause_ = settings_.Value(Setting::LetterPause);
    view_.ShowStatus(QStringLiteral("Playing."));
    view_.ShowState(RunState::Playing);
    view_.ClearPlayedText();
    runText_ = view_.InputText();
    widths_ = settings_.Widths();
    view_.StartCodeImage(settings_.Value(Setting::ImageWidth), settings_.Layout(),
                         settings_.CanvasColour());
    timeline_.Start();
    state_ = RunState::Playing;
    position_ = 1;
    if (position_ <= runText_->size())
        StartLetter();
    else
        FinishRun();
}

void PlaybackRun::StartLetter() {
    const auto length = static_cast<long long>(runText_->size());
    const auto currentLength = static_cast<long long>(view_.InputText()->size());
    const QString progress = ProgressText(static_cast<long long>(position_), length, currentLength);
    ShowWhenHeard([this, progress, text = runText_, position = position_] {
        view_.ShowStatus(progress, true);
        view_.ShowPlayedText(text, position);
    });
    PlayLetter((*runText_)[position_ - 1]);
}

void PlaybackRun::LetterKeyed() {
    // A letter keyed on its own ends with its last step.
    if (state_ != RunState::Playing)
        return;
    ShowWhenHeard([this] { view_.MovePlayedCaretToEnd(); });
    const Clock::TimePoint next = timeline_.Advance(Milliseconds(letterPause_));
    // Not yet sent with this letter, as after Resume: the pause is its lead.
    if (!sentAhead_)
        SendNextLetterAhead(*timeline_.Current());
    StepAt(next, &PlaybackRun::NextLetter);
}

void PlaybackRun::NextLetter() {
    if (view_.AdvanceCodeCursor(widths_))
        view_.WrapCodeRow(settings_.Layout(), settings_.CanvasColour());
    // Edits take effect from the next letter on: the position keeps counting in the
    // text as it is now.
    runText_ = view_.InputText();
    ++position_;
    if (position_ <= runText_->size())
        StartLetter();
    else
        FinishRun();
}

void PlaybackRun::FinishRun() {
    ShowAllHeard();
    view_.FlushPlayedText();
    state_ = RunState::Idle;
    timeline_.Stop();
    Stop();
    view_.ShowStatus(QStringLiteral("Ready."));
}

void PlaybackRun::Stop() {
    const bool running = state_ != RunState::Idle;
    HaltRun();
    view_.ShowState(RunState::Idle);
    if (running)
        view_.ShowStatus(QStringLiteral("Process stopped. Ready."));
}

void PlaybackRun::PauseOrResume() {
    if (state_ == RunState::Playing)
        Pause();
    else if (state_ == RunState::Paused)
        Resume();
}

void PlaybackRun::Pause() {
    RunStep(&PlaybackRun::ShowAllHeard);
    // An error in the picture has ended the run.
    if (state_ != RunState::Playing)
        return;
    state_ = RunState::Paused;
    // What is left of the step in progress is played on Resume.
    pausedLeft_ = runTimer_.Active()
                      ? std::max(runTimer_.Deadline() - AppClock().Now(), Clock::Duration{})
                      : Clock::Duration{};
    runTimer_.Stop();
    // What was sent ahead is cancelled with the sounding tone, and sent again on Resume
    // from the step in progress on.
    if (const RunTone tone = view_.Tone(); tone.output)
        tone.output->StopSoundSlot(tone.voice);
    tonesSent_ = nextStep_;
    sentAhead_.reset();
    timeline_.Stop();
    view_.FlushPlayedText();
    view_.ShowState(RunState::Paused);
    view_.ShowStatus(QStringLiteral("Process paused."));
}

void PlaybackRun::Resume() {
    state_ = RunState::Playing;
    view_.ShowState(RunState::Playing);
    view_.ShowStatus(QStringLiteral("Playing."));
    // A new schedule: the output places the rest afresh.
    timeline_.Start();
    StepAt(timeline_.Advance(pausedLeft_), pendingStep_);
}

void PlaybackRun::HaltRun() {
    // The picture is completed first: an error in it ends the run through the error
    // boxes, which leave nothing more to show.
    if (!heard_.empty())
        RunStep(&PlaybackRun::ShowAllHeard);
    const bool keying = state_ != RunState::Idle || runTimer_.Active();
    runTimer_.Stop();
    pendingStep_ = nullptr;
    letterSteps_.clear();
    nextStep_ = 0;
    tonesSent_ = 0;
    sentAhead_.reset();
    if (state_ != RunState::Idle)
        view_.FlushPlayedText();
    // The sounding tone falls silent with its usual fade, and what was scheduled after
    // it is cancelled.
    if (const RunTone tone = view_.Tone(); keying && tone.output)
        tone.output->StopSoundSlot(tone.voice);
    timeline_.Stop();
    state_ = RunState::Idle;
}

void PlaybackRun::StepAt(Clock::TimePoint deadline, Step step) {
    pendingStep_ = step;
    runTimer_.StartAt(deadline, [this] { RunStep(pendingStep_); });
}

void PlaybackRun::RunStep(Step step) {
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
        Stop();
        // The run has ended, and the panel says so rather than keep the last progress
        // text.
        view_.ShowStatus(QStringLiteral("Ready."));
    }
}

// ---- The picture follows the sound ----------------------------------------

void PlaybackRun::ShowEverythingHeard() {
    RunStep(&PlaybackRun::ShowAllHeard);
}

void PlaybackRun::ShowWhenHeard(std::function<void()> show) {
    const std::optional<ScheduledTime> at = timeline_.Current();
    if (heard_.empty() && HeardAt(at) <= AppClock().Now()) {
        show();
        return;
    }
    heard_.push_back({at, std::move(show)});
    if (!heardTimer_.Active())
        ShowHeard();
}

void PlaybackRun::ShowHeard() {
    const Clock::TimePoint now = AppClock().Now();
    while (!heard_.empty() && HeardAt(heard_.front().at) <= now) {
        const std::function<void()> show = std::move(heard_.front().show);
        heard_.pop_front();
        show();
    }
    // The output may have moved a late schedule on since: each wait asks afresh.
    if (!heard_.empty())
        heardTimer_.StartAt(HeardAt(heard_.front().at),
                            [this] { RunStep(&PlaybackRun::ShowHeard); });
}

void PlaybackRun::ShowAllHeard() {
    heardTimer_.Stop();
    while (!heard_.empty()) {
        const std::function<void()> show = std::move(heard_.front().show);
        heard_.pop_front();
        show();
    }
}

Clock::TimePoint PlaybackRun::HeardAt(const std::optional<ScheduledTime>& at) {
    // Outside a run, or without sound, a step is shown when it is taken.
    const RunTone tone = view_.Tone();
    if (!at || !tone.output)
        return Clock::TimePoint::min();
    return tone.output->HeardAt(tone.voice, *at);
}
