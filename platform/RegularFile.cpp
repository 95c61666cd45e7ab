#include "RegularFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes asked of the system per read when the size says nothing (files of the proc file
// system report 0, pipes have none).
constexpr qint64 ReadChunk = 64 * 1024;

// Closes the descriptor when the read ends, on every path.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

FileBytes CannotOpen() {
    return {ReadStatus(ReadStatus::CannotOpen, errno), {}};
}

// Reads `fd` to its end, up to `maxBytes`, starting with room for `expected` bytes.
FileBytes ReadToEnd(int fd, qint64 expected, qint64 maxBytes) {
    FileBytes result{ReadStatus::Read, {}};
    QByteArray& bytes = result.bytes;
    qint64 used = 0;
    // One byte past the limit tells an input that grew, or goes on, past it.
    bytes.resize(std::min(std::max<qint64>(expected, 0), maxBytes) + 1);
    for (;;) {
        if (used == bytes.size()) {
            if (used > maxBytes)
                return {ReadStatus::TooLarge, {}};
            bytes.resize(std::min(used + std::max(ReadChunk, used / 2), maxBytes + 1));
        }
        const ssize_t count =
            ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return CannotOpen();
        if (count == 0)
            break;
        used += count;
    }
    if (used > maxBytes)
        return {ReadStatus::TooLarge, {}};
    bytes.truncate(used);
    return result;
}

} // namespace

FileBytes ReadRegularFile(const QString& path, qint64 maxBytes) {
    // The program's own resources are built into it: plain memory, no file to fear.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return {ReadStatus::CannotOpen, {}};
        if (resource.size() > maxBytes)
            return {ReadStatus::TooLarge, {}};
        return {ReadStatus::Read, resource.readAll()};
    }
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening, so that no device is ever opened (opening some has
    // effects of its own); checked again on the open file in case it was swapped.
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return CannotOpen();
    if (!S_ISREG(status.st_mode))
        return {ReadStatus::NotRegular, {}};
    // Non-blocking: a FIFO put in its place between the two checks opens at once
    // instead of waiting for a writer.
    const Descriptor file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0)
        return CannotOpen();
    if (::fstat(file.Get(), &status) != 0)
        return CannotOpen();
    if (!S_ISREG(status.st_mode))
        return {ReadStatus::NotRegular, {}};
    if (status.st_size > maxBytes)
        return {ReadStatus::TooLarge, {}};
    return ReadToEnd(file.Get(), status.st_size, maxBytes);
}

FileBytes ReadStream(int fd, qint64 maxBytes) {
    struct stat status {};
    const qint64 expected =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : ReadChunk;
    return ReadToEnd(fd, expected, maxBytes);
}
