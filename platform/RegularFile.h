#pragma once

#include "SystemStatus.h"

#include <QByteArray>
#include <QString>

// How reading an outside file ended.
enum class ReadOutcome {
    Read,       // the whole file is in `bytes`
    CannotOpen, // missing, no access, or a read failed (Error() says why)
    NotRegular, // a directory, FIFO, device or socket (or a link to one): never read
    TooLarge,   // more than the reader's limit: read no further
};

// A ReadOutcome with the system's reason for a failure.
class ReadStatus : public SystemStatus<ReadOutcome> {
  public:
    using SystemStatus::SystemStatus;
    using enum ReadOutcome;
    // The system's text for Error() ("Permission denied"), empty when there is none.
    QString Reason() const { return SystemReason(Error()); }
};

struct FileBytes {
    ReadStatus status = ReadStatus::CannotOpen;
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
