#pragma once

#include <QByteArray>

// While alive, a signal that ends the process (SIGINT, SIGTERM, SIGHUP) first removes the
// file at `path`, then ends the process as the signal would have: an export that is
// interrupted leaves no half-written file behind. One at a time, on a single thread.
class RemoveOnSignal {
  public:
    explicit RemoveOnSignal(const QByteArray& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

  private:
    bool installed_ = false;
};
