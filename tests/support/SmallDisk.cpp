/*
 * Mounts a tiny tmpfs in a private mount namespace, and can fill it up. mounted_ is set only once
 * every step has succeeded, so an empty value means there is nothing to unmount.
 */
#include "SmallDisk.h"

#include <QFile>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    // Propagation is made private before the tmpfs is mounted; on a shared tree the mount would
    // spread to the original namespace.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("sindrel-small-disk", native.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k") != 0)
        return;
    mounted_ = native;
}

SmallDisk::~SmallDisk() {
    if (Mounted())
        ::umount2(mounted_.constData(), MNT_DETACH);
}

void SmallDisk::Fill() const {
    const int fd = ::open((mounted_ + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string page(4096, 'f');
    while (fd >= 0 && ::write(fd, page.data(), page.size()) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}
