#pragma once

#include <QByteArrayView>
#include <QString>

// How replacing a file's content ended.
enum class ReplaceStatus {
    Replaced,     // the file holds exactly the new bytes
    CannotCreate, // the target is not a regular file (or a link to one), or no new file
                  // could be made beside it: nothing was touched
    WriteFailed,  // a write, the sync, the close or the rename failed: the old file is as
                  // it was and the new one is gone
};

// Writes `bytes` to a new file beside `path` and renames it over `path` only once every
// write, the sync to the disk and the close have succeeded, so a failure (a full disk)
// leaves the old file byte for byte as it was and no temporary file behind. A link is
// followed and the file it ends at is replaced; a directory, FIFO, device or socket at
// the end is refused. The new file keeps the permissions of the file it replaces.
ReplaceStatus ReplaceFile(const QString& path, QByteArrayView bytes);
