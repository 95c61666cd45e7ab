#pragma once

#include "SystemStatus.h"
#include <QByteArrayView>

#include <QString>

// How replacing a file's content ended.
enum class ReplaceOutcome {
    Replaced,     // the file holds exactly the new bytes
    CannotCreate, // no new file could be made beside the target: nothing was touched
    NotRegular,   // the target is a directory, FIFO, device or socket: nothing was touched
    WriteFailed,  // a write, the sync, the close or the rename failed: the old file is as
                  // it was and the new one is gone
};

// A ReplaceOutcome with the system's reason for a failure.
class ReplaceStatus : public SystemStatus<ReplaceOutcome> {
  public:
    using SystemStatus::SystemStatus;
    using enum ReplaceOutcome;
    // The system's text for Error() ("No space left on device"), "not a regular file" for
    // NotRegular, empty on success.
    QString Reason() const;
};

// A file's new content, written to a temporary file beside it that takes its place only
// once every write, the sync to the disk and the close have succeeded: a failure (a full
// disk) leaves the old file byte for byte as it was and no temporary file behind.
// A link is followed and the file it ends at is replaced (a dangling link's target is
// created); a directory, FIFO, device or socket at the end is refused. The new file keeps
// the permissions of the file it replaces, read-only included (the folder decides whether
// a file may be replaced), or gets those of any new file under the process's umask. Until
// it is complete the temporary file is readable by its owner alone, and its name fits in
// the folder's longest name whatever the target's length.
class FileReplacement {
  public:
    // Prepares the replacement of `path`; Status() says whether it can go ahead.
    explicit FileReplacement(const QString& path);
    // Removes the temporary file unless the replacement was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Replaced while the replacement can go on (or after it succeeded); otherwise how
    // and why it failed. The first failure stays.
    ReplaceStatus Status() const { return status_; }
    // Appends `bytes` at the temporary file's current offset, every write checked.
    // False, with the reason in Status(), once any write has failed.
    bool Write(QByteArrayView bytes);
    // The temporary file's descriptor, for an encoder that seeks and reads back what it
    // wrote; -1 when none was made. Writes must go through Write().
    int Descriptor() const { return fd_; }
    // The temporary file's path; empty once it is gone (renamed or removed).
    const QByteArray& TemporaryPath() const { return temporary_; }
    // Syncs and closes the temporary file, unless a write failed, leaving it ready to
    // take the target's place: files that must all be replaced or none are completed
    // first and renamed together. Returns the status.
    ReplaceStatus Complete();
    // Completes the temporary file, if it is not yet, and renames it over the target.
    // Returns the final status.
    ReplaceStatus Commit();

  private:
    void Fail(ReplaceOutcome outcome, int error);
    void Discard();

    QByteArray target_;
    QByteArray temporary_;
    int fd_ = -1;
    bool complete_ = false; // synced and closed, waiting for the rename
    unsigned mode_ = 0;     // the permissions the file gets once complete
    ReplaceStatus status_{ReplaceStatus::Replaced};
};

// Replaces the content of the file at `path` with `bytes` through a FileReplacement.
ReplaceStatus ReplaceFile(const QString& path, QByteArrayView bytes);
