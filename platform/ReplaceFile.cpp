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
    const QByteArray folder =
        QByteArray::fromStdString(target.has_parent_path() ? target.parent_path().string() : ".");
    const QByteArray name = QByteArray::fromStdString(target.filename().string());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = folder + "/" + TemporaryName(folder, name);
        // The owner's alone until complete: the permissions it ends with are set last.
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
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        Fail(ReplaceStatus::WriteFailed, errno);
        return status_;
    }
    complete_ = true;
    return status_;
}

ReplaceStatus FileReplacement::Commit() {
    if (Complete() != ReplaceStatus::Replaced || temporary_.isEmpty())
        return status_;
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        Fail(ReplaceStatus::WriteFailed, errno);
        return status_;
    }
    temporary_.clear();
    return status_;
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

ReplaceStatus ReplaceFile(const QString& path, QByteArrayView bytes) {
    FileReplacement replacement(path);
    replacement.Write(bytes);
    return replacement.Commit();
}
