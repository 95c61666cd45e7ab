#pragma once

#include <QByteArray>
#include <QString>

// How reading an outside file ended, with the system's reason for a failure.
class ReadStatus {
  public:
    enum Outcome {
        Read,       // the whole file is in `bytes`
        CannotOpen, // missing, no access, or a read failed
        NotRegular, // a directory, FIFO, device or socket (or a link to one): never read
        TooLarge,   // more than the reader's limit: read no further
    };
    ReadStatus(Outcome outcome = CannotOpen, int error = 0) : outcome_(outcome), error_(error) {}
    operator Outcome() const { return outcome_; }
    // The errno of the call that failed for CannotOpen, otherwise 0.
    int Error() const { return error_; }
    // The system's text for Error() ("Permission denied"), empty when there is none.
    QString Reason() const;

  private:
    Outcome outcome_;
    int error_;
};

struct FileBytes {
    ReadStatus status;
    QByteArray bytes; // empty unless status is Read
};

// Reads the regular file at `path` (links followed) whole, up to `maxBytes` bytes.
// Special files are refused without blocking: the file is opened non-blocking and
// checked to be a regular file before a byte is read. A file that keeps growing past
// `maxBytes` ends in TooLarge, never in an endless read. Paths beginning with ':' name
// the program's built-in resources.
FileBytes ReadRegularFile(const QString& path, qint64 maxBytes);

// Reads the open descriptor `fd` (standard input, a pipe) to its end, up to `maxBytes`
// bytes: an endless input ends in TooLarge once it passes the limit.
FileBytes ReadStream(int fd, qint64 maxBytes);
