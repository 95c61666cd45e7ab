#pragma once

#include <chrono>
#include <cstdio>

// The one-line progress display of an export on standard error: percent, characters done
// of the total and audio time rendered, redrawn in place. Shows nothing when disabled.
class ExportProgress {
  public:
    // `total`: the text's characters; `enabled`: standard error is a terminal and the
    // export is not quiet.
    ExportProgress(long long total, bool enabled) : total_(total), enabled_(enabled) {}
    // `done` characters are keyed and `audioSeconds` of sound rendered. Redraws at most
    // ten times a second, and always for the last character.
    void Update(long long done, double audioSeconds);
    // Ends the line, if anything was shown.
    void End();

  private:
    long long total_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
};
