#include "ReplaceFile.h"

#include "WriteAll.h"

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

// The process's umask, read without changing it: setting it to read it back would
// change it for every other thread for a moment.
mode_t CurrentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 022;
}

// The name of a temporary file for `name` in `folder`: the name, cut short where the
// whole would not fit in the folder's longest name, and a random suffix.
QByteArray TemporaryName(const QByteArray& folder, const QByteArray& name) {
    const QByteArray suffix =
        "." + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
    long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = 255;
    qsizetype kept = std::min<qsizetype>(name.size(), longest - suffix.size());
    // Cut between characters, not inside a UTF-8 sequence.
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    return name.left(kept) + suffix;
}

// A new path beside `target`, in `folder`, for a file made for it.
QByteArray NewNameFor(const QByteArray& target, const QByteArray& folder) {
    const QByteArray name =
        QByteArray::fromStdString(fs::path(target.toStdString()).filename().string());
    return folder + "/" + TemporaryName(folder, name);
}

// An unnamed file is given its name through /proc at its commit: without /proc (a
// chroot, say) every temporary file is named from the start.
bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

} // namespace

QString ReplaceStatus::Reason() const {
    if (*this == NotRegular)
        return QStringLiteral("not a regular file");
    return SystemReason(Error());
}

FileReplacement::FileReplacement(const QString& path) {
    const fs::path target = FinalTarget(fs::path(QFile::encodeName(path).toStdString()));
    if (target.empty()) {
        Fail(ReplaceStatus::CannotCreate, ELOOP);
        return;
    }
    if (!target.has_filename()) {
        Fail(ReplaceStatus::NotRegular, 0);
        return;
    }
    target_ = QByteArray::fromStdString(target.string());
    struct stat old {};
    if (::stat(target_.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            Fail(ReplaceStatus::NotRegular, 0);
            return;
        }
        mode_ = old.st_mode & 07777;
    } else {
        mode_ = 0666 & ~CurrentUmask();
    }
    folder_ =
        QByteArray::fromStdString(target.has_parent_path() ? target.parent_path().string() : ".");
    // The owner's alone until complete: the permissions it ends with are set last.
    if (CanLinkUnnamedFiles()) {
        fd_ = ::open(folder_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // A file system without unnamed files says so in one of these ways.
        if (fd_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            if (fd_ < 0)
                Fail(ReplaceStatus::CannotCreate, errno);
            return;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = NewNameFor(target_, folder_);
        fd_ = ::open(temporary_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0600);
        if (fd_ >= 0 || errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        Fail(ReplaceStatus::CannotCreate, error);
    }
}

FileReplacement::~FileReplacement() {
    Discard();
    DropOld();
}

bool FileReplacement::Write(QByteArrayView bytes) {
    if (status_ != ReplaceStatus::Replaced || fd_ < 0)
        return false;
    if (const int error = WriteAll(fd_, bytes); error != 0) {
        Fail(ReplaceStatus::WriteFailed, error);
        return false;
    }
    return true;
}

ReplaceStatus FileReplacement::Complete() {
    if (complete_)
        return status_;
    if (status_ != ReplaceStatus::Replaced || fd_ < 0) {
        Discard();
        return status_;
    }
    // The data must be on the disk before the rename makes it the file: otherwise a
    // crash could leave the new name with no content.
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) {
        Fail(ReplaceStatus::WriteFailed, errno);
        return status_;
    }
    if (!temporary_.isEmpty() && CloseDescriptor() != ReplaceStatus::Replaced)
        return status_;
    complete_ = true;
    return status_;
}

ReplaceStatus FileReplacement::Commit() {
    if (placed_)
        return status_;
    if (Complete() == ReplaceStatus::Replaced && GiveName() == ReplaceStatus::Replaced)
        Place();
    return status_;
}

ReplaceStatus FileReplacement::CloseDescriptor() {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        Fail(ReplaceStatus::WriteFailed, errno);
    return status_;
}

ReplaceStatus FileReplacement::GiveName() {
    if (!temporary_.isEmpty())
        return status_;
    // Linking the descriptor's file itself (AT_EMPTY_PATH) would need a privilege; its
    // entry in /proc is a link any owner may follow.
    const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = NewNameFor(target_, folder_);
        if (::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, name.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            return CloseDescriptor();
        }
        if (errno != EEXIST)
            break;
    }
    Fail(ReplaceStatus::WriteFailed, errno);
    return status_;
}

ReplaceStatus FileReplacement::KeepOld() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = NewNameFor(target_, folder_);
        if (::link(target_.constData(), name.constData()) == 0) {
            old_ = name;
            return status_;
        }
        if (errno != EEXIST)
            break;
    }
    switch (errno) {
    case ENOENT:
        targetIsNew_ = true;
        return status_;
    // A file system without hard links, an old file the system lets only its owner link,
    // or a folder at the target (which the rename refuses): there is no second name.
    case EPERM:
    case EOPNOTSUPP:
    case EMLINK:
        return status_;
    default:
        Fail(ReplaceStatus::WriteFailed, errno);
        return status_;
    }
}

ReplaceStatus FileReplacement::Place() {
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        Fail(ReplaceStatus::WriteFailed, errno);
        return status_;
    }
    temporary_.clear();
    placed_ = true;
    return status_;
}

void FileReplacement::PutBack() {
    if (!placed_)
        return;
    placed_ = false;
    if (!old_.isEmpty()) {
        // Should even this fail, the old file stays under its second name, not lost.
        ::rename(old_.constData(), target_.constData());
        old_.clear();
    } else if (targetIsNew_) {
        ::unlink(target_.constData());
    }
}

void FileReplacement::DropOld() {
    if (!old_.isEmpty())
        ::unlink(old_.constData());
    old_.clear();
}

void FileReplacement::Fail(ReplaceOutcome outcome, int error) {
    if (status_ == ReplaceStatus::Replaced)
        status_ = ReplaceStatus(outcome, error);
    Discard();
}

void FileReplacement::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
    temporary_.clear();
}

TogetherStatus CommitTogether(std::span<FileReplacement* const> files) {
    const auto failed = [files](size_t index) {
        for (FileReplacement* file : files) {
            file->DropOld();
            file->Discard();
        }
        return TogetherStatus{files[index]->Status(), index};
    };
    // All that may fail for want of memory or room comes first, while no target has
    // been touched; the renames and their undoing only call the system.
    for (size_t i = 0; i < files.size(); ++i) {
        FileReplacement& file = *files[i];
        if (file.Complete() != ReplaceStatus::Replaced ||
            file.GiveName() != ReplaceStatus::Replaced || file.KeepOld() != ReplaceStatus::Replaced)
            return failed(i);
    }
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i]->Place() != ReplaceStatus::Replaced) {
            for (size_t j = i; j-- > 0;)
                files[j]->PutBack();
            return failed(i);
        }
    for (FileReplacement* file : files)
        file->DropOld();
    return {};
}

ReplaceStatus ReplaceFile(const QString& path, QByteArrayView bytes) {
    FileReplacement replacement(path);
    replacement.Write(bytes);
    return replacement.Commit();
}
