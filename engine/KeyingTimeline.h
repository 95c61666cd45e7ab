#pragma once

#include "platform/Clock.h"

#include <optional>

// The schedule of a playback run. Every wait ends at a deadline measured from the
// scheduled time of the previous event, not from when painting and event handling
// finished, so they never stretch the code. Tones go to the sound output with their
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
    // Waits `ms` milliseconds (negative as 0) after the previous event, keeping the
    // window alive. A program more than one wait behind starts the wait from now
    // instead of rushing to catch up.
    void Wait(int ms);

  private:
    bool active_ = false;
    std::uint64_t schedule_ = 0;
    Clock::TimePoint scheduled_{};
};
