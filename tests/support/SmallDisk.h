#pragma once

#include <QByteArray>
#include <QString>

// A 64 KiB tmpfs mounted on a folder in a mount namespace of this process's own (so no
// mount is seen outside it; programs the process starts inherit it), unmounted when
// this ends. Needs root: Mounted() says whether it worked.
class SmallDisk {
  public:
    explicit SmallDisk(const QString& folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return !mounted_.isEmpty(); }
    // Fills the disk with a file named "filler" until a write fails for lack of space.
    void Fill() const;

  private:
    QByteArray mounted_;
};
