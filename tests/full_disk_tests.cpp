// Saves on a full disk: a small tmpfs, mounted in a mount namespace of this test's own
// (so no mount is seen outside it), is the program folder. Each save must fail visibly
// and leave the old file as it was.
#include "support/AppFixture.h"

#include "app/TMainForm.h"
#include "platform/Bitmap.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "settings/TSettingsForm.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

class FullDiskTest : public AppFixture {
  protected:
    // The program folder becomes a 64 KiB tmpfs. The namespace is this thread's alone
    // and private, so the mount never propagates to the rest of the system.
    void PrepareFolder(const QString& path) override {
        const QByteArray native = QFile::encodeName(path);
        if (::unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "no mount namespace of our own (" << std::strerror(errno)
                         << "): needs root";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "mounts cannot be made private (" << std::strerror(errno) << ")";
        if (::mount("sindrel-full-disk", native.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k") != 0)
            GTEST_SKIP() << "tmpfs mount refused (" << std::strerror(errno) << ")";
        mounted_ = native;
    }
    void TearDown() override {
        AppFixture::TearDown();
        if (!mounted_.isEmpty())
            ::umount2(mounted_.constData(), MNT_DETACH);
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    // Fills the file system until a write fails for lack of space.
    void FillTheDisk() {
        const QByteArray filler = QFile::encodeName(folder.path() + "/filler");
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string page(4096, 'f');
        while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

  private:
    QByteArray mounted_;
};

TEST_F(FullDiskTest, ASaveOnAFullDiskFailsAndKeepsTheOldFile) {
    using Box = ScriptedDialogs::Box;
    const QString settings = Write("Settings.dat", "2 11000 40 200 100 200 250\r\n");
    const QString text = Write("old.txt", "the old text\r\n");
    const QString picture = Write("old.bmp", QByteArray(190, 'b'));
    FillTheDisk();
    const QStringList filesBefore =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    MainForm->RichEdit1->setPlainText(QString(20000, 'e'));
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->SetWidth(200);
    bitmap->SetHeight(100);
    MainForm->Image1->SetGraphic(std::move(bitmap));
    struct Case {
        const char* name;
        QString file;
        std::function<void()> save;
        Box error;
    };
    const std::vector<Case> cases = {
        {"Save Settings",
         settings,
         [] { SettingsForm->SaveSettingsBtn->click(); },
         {"message", "Settings were not saved. Please make sure the disk is not write protected.",
          MsgDlgType::mtError}},
        {"Save Input Text",
         text,
         [&] {
             dialogs.files = {text};
             MainForm->SaveTextBtn->click();
         },
         {"exception", "Failed to Save Stream.", MsgDlgType::mtError}},
        {"Save Image",
         picture,
         [&] {
             dialogs.files = {picture};
             MainForm->SaveImageBtn->click();
         },
         {"exception", "Cannot create file " + picture + ".", MsgDlgType::mtError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray old = Read(c.file);
        dialogs.boxes.clear();
        c.save();
        EXPECT_EQ(Read(c.file), old) << "the old file is byte for byte as it was";
        EXPECT_EQ(dialogs.boxes, std::vector<Box>{c.error}) << "the error, and no success box";
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            filesBefore)
            << "no temporary file is left";
    }
}

} // namespace
