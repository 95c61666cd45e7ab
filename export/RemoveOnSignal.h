#pragma once

#include <QByteArray>

// While alive, a signal that ends the process (SIGINT, SIGTERM, SIGHUP) first removes
// the watched file, then ends the process as the signal would have: an export that is
// interrupted leaves no half-written file behind. One watched file at a time.
//
// Made before the file exists, it holds those signals back on its thread until Watch
// names the file, so no signal taken there falls between the file's creation and its
// watch.
class RemoveOnSignal {
  public:
    RemoveOnSignal();
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

    // From now on an ending signal removes `path` (none when empty); a signal held back
    // meanwhile arrives now.
    void Watch(const QByteArray& path);

  private:
    void Release();

    bool held_ = false;
};

// Leaves the ending signals to the process's other threads for the rest of this
// thread's life: a worker thread never runs the handler, the main thread does.
void LeaveEndingSignalsToOtherThreads();
