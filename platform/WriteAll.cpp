#include "WriteAll.h"

#include <cerrno>
#include <unistd.h>

int WriteAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // A write of nothing without an error: the device took no more.
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}
