// Saves on a full disk: a small tmpfs, mounted in a mount namespace of this test's own
// (so no mount is seen outside it), is the program folder. Each save must fail visibly
// and leave the old file as it was.
#include "support/AppFixture.h"
#include "support/SmallDisk.h"

#include "app/TMainForm.h"
#include "platform/Bitmap.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "settings/TSettingsForm.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

namespace {

// The order of steps matters here: the folder is mounted before the windows open, the test writes
// its old files while there is still room, and only then does it fill the disk and press the save
// buttons. Teardown runs the other way, with the windows first and the disk last.
class FullDiskTest : public AppFixture {
  protected:
    // The program folder becomes a small tmpfs, before the windows are made.
    void PrepareFolder(const QString& path) override {
        disk_ = std::make_unique<SmallDisk>(path);
        if (!disk_->Mounted())
            GTEST_SKIP() << "no tmpfs of our own here: needs root";
    }
    // The base class finishes while the disk still exists, so nothing it does on the way out finds
    // the program folder gone.
    void TearDown() override {
        AppFixture::TearDown();
        disk_.reset();
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        // The marker text tells a file that has vanished from one that is merely empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    void FillTheDisk() const { disk_->Fill(); }

  private:
    std::unique_ptr<SmallDisk> disk_;
};

TEST_F(FullDiskTest, ASaveOnAFullDiskFailsAndKeepsTheOldFile) {
    using Box = ScriptedDialogs::Box;
    const QString settings = Write("Settings.dat", "2 11000 40 200 100 200 250\r\n");
    const QString text = Write("old.txt", "the old text\r\n");
    const QString picture = Write("old.bmp", QByteArray(190, 'b'));
    FillTheDisk();
    // Taken once, after the three old files exist. Hidden entries count, so a temporary file whose
    // name starts with a dot would show too.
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
    // Each target already exists, so each save has something to lose. The settings report their
    // failure in a message box of their own, the other two through an exception's text.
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
             // The outcome of a text save has to be awaited before the file and the boxes are
             // checked.
             WaitForTextSaves();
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
        // Without this the boxes of the case before would count against this one.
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
