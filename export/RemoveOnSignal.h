#pragma once

#include "platform/ReplaceFile.h"

#include <QString>
#include <csignal>
#include <optional>

// While alive, a signal that ends the process (SIGINT, SIGTERM, SIGHUP) first removes
// every watched temporary file that has a name (an unnamed one goes with the process),
// then ends the process as the signal would have: an
// export that is interrupted leaves no half-written file behind. One at a time, made on
// the main thread, which takes those signals: every other thread of the export leaves
// them to it (LeaveEndingSignalsToOtherThreads). Every WatchedReplacement ends before it.
class RemoveOnSignal {
  public:
    RemoveOnSignal();
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
};

struct WatchedPath;

// A FileReplacement whose temporary file an ending signal removes from the moment it
// exists: a signal taken while the file is being made waits until it is watched. An
// unnamed temporary file is not watched: it is named only at its commit, which holds
// the ending signals back.
class WatchedReplacement {
  public:
    explicit WatchedReplacement(const QString& path);
    // Removes the temporary file unless it was committed.
    ~WatchedReplacement();
    WatchedReplacement(const WatchedReplacement&) = delete;
    WatchedReplacement& operator=(const WatchedReplacement&) = delete;

    FileReplacement& File() { return *file_; }
    const FileReplacement& File() const { return *file_; }
    // The path the file replaces, as given.
    const QString& Path() const { return path_; }

  private:
    QString path_;
    std::optional<FileReplacement> file_;
    WatchedPath* watched_ = nullptr;
};

// Leaves the ending signals to the process's other threads for the rest of this
// thread's life: a worker thread never runs the handler, the main thread does.
void LeaveEndingSignalsToOtherThreads();

// Holds the ending signals back on this thread while alive: what is done meanwhile (the
// renames that commit a whole export) is not cut in two; a signal taken meanwhile
// arrives when this ends.
class HoldEndingSignals {
  public:
    HoldEndingSignals();
    ~HoldEndingSignals();
    HoldEndingSignals(const HoldEndingSignals&) = delete;
    HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

  private:
    sigset_t previous_;
};
