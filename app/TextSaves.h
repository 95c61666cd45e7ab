#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// Writes text files for Save Input Text off the window thread, one after another in the
// order they were asked for, so that encoding and writing a large text and waiting for it
// to reach the disk never hold up the window.
class TextSaves : public QObject {
    Q_OBJECT
  public:
    TextSaves() = default;
    // Waits for the writes still to do: what the user saved is on the disk before the
    // program ends.
    ~TextSaves() override;
    TextSaves(const TextSaves&) = delete;
    TextSaves& operator=(const TextSaves&) = delete;

    // Writes `text` to `path` as WriteTextFile does; at once, where no thread can be
    // started to write on.
    void Save(const QString& path, QString text);
    // Whether a write asked for has not yet been reported.
    bool Busy() const { return unreported_ > 0; }

  signals:
    // A write failed: the reason, as the exception box shows it.
    void Failed(const QString& message);

  private:
    void WriteAll();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<QString, QString>> queue_; // path, text
    bool ending_ = false;
    std::thread writer_;
    int unreported_ = 0;
};
