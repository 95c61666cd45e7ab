#include "ReplaceFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The file a chain of links ends at (which need not exist yet); empty for a loop.
fs::path FinalTarget(fs::path path) {
    constexpr int MaxLinks = 40; // as the system itself allows
    for (int i = 0; i < MaxLinks; ++i) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return {};
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {};
}

// Writes every byte, resuming after partial writes and interruptions.
bool WriteAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// A new file of a name no other file has, in `folder`; -1 when none can be made.
int CreateTemporary(const fs::path& folder, const fs::path& name, fs::path& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        created = folder / (name.string() + "." + suffix.toStdString() + ".tmp");
        // 0666 less the process's umask, as any new file; changed below when a file is replaced.
        const int fd =
            ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

ReplaceStatus ReplaceFile(const QString& path, QByteArrayView bytes) {
    const fs::path target = FinalTarget(fs::path(QFile::encodeName(path).toStdString()));
    if (target.empty() || !target.has_filename())
        return ReplaceStatus::CannotCreate;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return ReplaceStatus::CannotCreate;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::path temporary;
    const int fd = CreateTemporary(folder, target.filename(), temporary);
    if (fd < 0)
        return ReplaceStatus::CannotCreate;
    // The data must be on the disk before the rename makes it the file: otherwise a
    // crash could leave the new name with no content.
    bool ok = (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, bytes) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0)
        return ReplaceStatus::Replaced;
    ::unlink(temporary.c_str());
    return ReplaceStatus::WriteFailed;
}
