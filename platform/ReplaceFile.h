#pragma once

#include "SystemStatus.h"
#include <QByteArrayView>

#include <QString>
#include <cstddef>
#include <span>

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

// How CommitTogether ended: Replaced, or the first failure and the replacement it came from.
struct TogetherStatus {
    ReplaceStatus status{ReplaceStatus::Replaced};
    size_t failed = 0; // the index in the files of the failure; 0 on success
};

// A file's new content, written to a temporary file beside it that takes its place only
// once every write, the sync to the disk and the close have succeeded: a failure (a full
// disk) leaves the old file byte for byte as it was and no temporary file behind. Where
// the folder's file system can, the temporary file has no name until it is committed, so
// not even a killed process leaves it behind; elsewhere it is a named file beside the
// target, removed on every failure.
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
    // wrote; -1 when none was made or once it is closed. Writes must go through Write().
    int Descriptor() const { return fd_; }
    // The temporary file's path; empty while it has none (an unnamed file before its
    // commit) and once it is gone (renamed or removed).
    const QByteArray& TemporaryPath() const { return temporary_; }
    // Syncs the temporary file, unless a write failed, leaving it ready to take the
    // target's place; a named file is closed, an unnamed one stays open until its commit
    // (closing it would discard it). Files that must all be replaced or none are
    // completed first and committed with CommitTogether. Returns the status.
    ReplaceStatus Complete();
    // Completes the temporary file, if it is not yet, and renames it over the target.
    // Returns the final status.
    ReplaceStatus Commit();

  private:
    friend TogetherStatus CommitTogether(std::span<FileReplacement* const> files);

    void Fail(ReplaceOutcome outcome, int error);
    void Discard();
    ReplaceStatus CloseDescriptor();
    ReplaceStatus GiveName();
    ReplaceStatus KeepOld();
    ReplaceStatus Place();
    void PutBack();
    void DropOld();

    QByteArray target_;
    QByteArray folder_;    // where the target and every file made for it are
    QByteArray temporary_; // the temporary file's name, once it has one
    QByteArray old_;       // a second name of the target's old file during CommitTogether
    int fd_ = -1;
    bool complete_ = false;    // synced, waiting for the rename
    bool placed_ = false;      // renamed over the target
    bool targetIsNew_ = false; // no file was at the target when CommitTogether began
    unsigned mode_ = 0;        // the permissions the file gets once complete
    ReplaceStatus status_{ReplaceStatus::Replaced};
};

// Commits every replacement or none: each old target is kept under a second name (a hard
// link beside it) until every new file is in place, and a failure puts each one already
// replaced back as it was and removes every temporary file and second name. An old file
// that cannot be given a second name (a file system without hard links) cannot be put
// back: a failure after its rename leaves it replaced.
TogetherStatus CommitTogether(std::span<FileReplacement* const> files);

// Replaces the content of the file at `path` with `bytes` through a FileReplacement.
ReplaceStatus ReplaceFile(const QString& path, QByteArrayView bytes);
