#pragma once

#include "platform/Clock.h"

#include <optional>

// The schedule of a playback run. Every step ends at a deadline measured from the
// scheduled time of the previous event, not from when its timer fired or painting and
// event handling finished, so they never stretch the code. Tones go to the sound output with their
// time on the schedule and their length, so a stalled window thread cannot stretch or
// cut one; a stall can only lengthen the silence it falls in.
class KeyingTimeline {
  public:
    // Starts a new schedule at the current time: at the start of a run and after a
    // pause, the moments where the sound output may place it afresh.
    void Start();
    // Ends the schedule: waits count from now and tones carry no time.
    void Stop() { active_ = false; }

    // The time of a tone about to start, or none outside a run. A tone more than
    // MaxRequestLateness behind its time (the window thread stalled in the silence
    // before it) starts now instead: that silence grows and the schedule goes on from
    // there, as the sound output could no longer place the tone in time.
    std::optional<ScheduledTime> ToneStart();
    // Where the schedule stands: the end of the last step; none outside a run.
    std::optional<ScheduledTime> Current() const {
        if (!active_)
            return std::nullopt;
        return ScheduledTime{scheduled_, schedule_};
    }
    // Moves the schedule on by `length` after the previous event and returns when that
    // step ends, the moment for the run's timer. A program behind catches up step by
    // step: the tones already sent sound at their times, and what a step shows waits
    // for its sound, so the schedule moves only where a tone is sent late (ToneStart).
    // Outside a run every step counts from now.
    Clock::TimePoint Advance(Clock::Duration length);

  private:
    bool active_ = false;
    std::uint64_t schedule_ = 0;
    Clock::TimePoint scheduled_{};
};
