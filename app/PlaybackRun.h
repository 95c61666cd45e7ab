#pragma once

#include "PlaybackView.h"
#include "engine/KeyingTimeline.h"
#include "engine/LetterKeying.h"
#include "platform/Clock.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SettingsModel;

// A playback run: the input text keyed letter by letter as Morse code, its tones sent to
// the output ahead of their time and what each step shows held until the output plays it.
//
// The run is a state machine driven by one timer: each timer call takes the keying steps
// that happen at that moment (bars, a tone sent with its time on the run's schedule) and
// starts the timer for the end of the next timed step. Nothing waits, so Go, Stop, Pause,
// Resume and Exit take effect the moment they are pressed. The settings are read at the
// moment of use: the keying values once per character, the bar height once per bar, the
// letter pause and the widths at the run's start.
class PlaybackRun {
  public:
    PlaybackRun(PlaybackView& view, const SettingsModel& settings);
    PlaybackRun(const PlaybackRun&) = delete;
    PlaybackRun& operator=(const PlaybackRun&) = delete;

    RunState State() const { return state_; }

    // Starts a run over the input text, ending a run or a letter still in progress.
    void Go();
    // Ends a run, or a letter keyed on its own, at once, and shows the idle buttons;
    // "Process stopped. Ready." when a run was playing or paused.
    void Stop();
    // Pauses a playing run, or resumes a paused one with what was left of its step.
    void PauseOrResume();

    // Starts keying one character with the settings of the moment: its steps follow one
    // another on the run's timer.
    void PlayLetter(char32_t letter);
    // Paints a bar `width` pixels wide, a line high, at the drawing cursor and moves the
    // cursor past it.
    void DrawSymbol(int width, Colour colour);
    // Shows at once everything still waiting for the output, as before the picture is
    // replaced; an error in it ends the run through the error boxes.
    void ShowEverythingHeard();

  private:
    // What the run's timer does when it fires.
    using Step = void (PlaybackRun::*)();

    // Keys the current letter's steps from the next one on until a timed one.
    void ContinueLetter();
    // Sends the tones of `steps` from `first` on, the first at `at` and each later one
    // at its own time, so that the output has them before they are due; without a
    // time, only the first tone. Returns the step after the last one sent for.
    size_t SendTones(const std::vector<KeyingStep>& steps, size_t first,
                     std::optional<ScheduledTime> at);
    // Sends the current letter's tones from its next step on, unless they have been.
    void SendLetterTones();
    // The tones of the next letter, to start at `start`, read as the text and settings
    // stand now, go to the output ahead of their time; the letter is read again at its
    // own moment, and what an edit meanwhile changed is sent again then.
    void SendNextLetterAhead(const ScheduledTime& start);
    void PlayTone(int pitch, int duration, std::optional<ScheduledTime> at);
    // After the letter's steps: the letter pause, or nothing outside a run.
    void LetterKeyed();
    // After the letter pause: the cursor moves on, the text is read again and the next
    // letter starts, or the run ends.
    void NextLetter();
    void StartRun();
    void StartLetter();
    void FinishRun();
    void Pause();
    void Resume();
    // Ends a run (or a letter keyed on its own) at once: its timer, its sounding tone
    // and the letter in progress.
    void HaltRun();
    // Calls `step` when the timeline reaches `deadline`.
    void StepAt(Clock::TimePoint deadline, Step step);
    // Runs `step`; an error ends the run through the error boxes.
    void RunStep(Step step);
    // Shows `show` (a bar, the played text, a progress text) when the run's current
    // moment reaches the sound output, after what waits already; at once when nothing
    // waits and the moment is heard by now.
    void ShowWhenHeard(std::function<void()> show);
    // Shows what is heard by now and waits for the rest.
    void ShowHeard();
    // Shows everything still waiting, at once: the picture is whole whenever the run
    // does not play.
    void ShowAllHeard();
    Clock::TimePoint HeardAt(const std::optional<ScheduledTime>& at);

    PlaybackView& view_;
    const SettingsModel& settings_;
    KeyingTimeline timeline_;
    RunState state_ = RunState::Idle;
    // The run's timer, and what it does when it fires; while paused, the time that was
    // left of the step in progress.
    ClockTimer runTimer_;
    Step pendingStep_ = nullptr;
    Clock::Duration pausedLeft_{};
    // What the run has keyed but the output has not yet played, and the timer that
    // shows it when it does.
    struct Heard {
        std::optional<ScheduledTime> at;
        std::function<void()> show;
    };
    std::deque<Heard> heard_;
    ClockTimer heardTimer_;
    // The letter being keyed, its next step, and the step before which its tones have
    // been sent. With a schedule, all of a letter's tones go to the output at its start,
    // as its settings are read only then.
    std::vector<KeyingStep> letterSteps_;
    size_t nextStep_ = 0;
    size_t tonesSent_ = 0;
    // The next letter's steps as sent ahead, and when it starts.
    struct SentAhead {
        std::vector<KeyingStep> steps;
        ScheduledTime start;
    };
    std::optional<SentAhead> sentAhead_;
    // What a run reads at Go, and where it is.
    std::shared_ptr<const std::u32string> runText_;
    size_t position_ = 0;
    int letterPause_ = 0;
    RunWidths widths_{};
};
