// Files that are not regular files, through every reader and every save: each gives
// its error text at once, and nothing is read from or written into them.
#include "support/AppFixture.h"

#include "app/Application.h"
#include "app/TMainForm.h"
#include "platform/Bitmap.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "settings/TSettingsForm.h"
#include "sound/SoundDevice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <jerror.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Box = ScriptedDialogs::Box;

// A special file of one kind, made at a path, and what lstat says it is.
struct SpecialKind {
    // Doubles as the stem of the files made for the kind, such as "fifo.txt", and is compared with
    // "directory" in the start-up check.
    const char* name;
    // Returns true when the file was made. The system calls used here refuse a path that already
    // exists, so the path has to be free first.
    std::function<bool(const QByteArray& path)> make;
};

const std::vector<SpecialKind> SpecialKinds = {
    {"fifo", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0644) == 0; }},
    {"link-to-dev-zero",
     [](const QByteArray& path) { return ::symlink("/dev/zero", path.constData()) == 0; }},
    {"directory", [](const QByteArray& path) { return ::mkdir(path.constData(), 0755) == 0; }},
    {"socket",
     [](const QByteArray& path) {
         // The descriptor stays open until the test ends: the socket file is what counts.
         const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The size test uses >= to keep a byte for the ending zero: with Linux's 108-byte
         // sun_path, a path of 107 bytes fits and one of 108 is refused.
         if (fd < 0 || static_cast<size_t>(path.size()) >= sizeof address.sun_path)
             return false;
         // No terminator is copied; the zeros from the initialisation of `address` end the path.
         std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
         // Binding is what creates the socket file. Nothing listens on it.
         return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
     }},
};

class SpecialFileTest : public AppFixture {
  protected:
    // Puts a file of `kind` at `path`, replacing a regular file or link. QFile::remove does not
    // delete a directory, so one left at the path makes the call fail; the tests clear directories
    // themselves.
    QString Make(const SpecialKind& kind, const QString& path) {
        QFile::remove(path);
        EXPECT_TRUE(kind.make(QFile::encodeName(path)))
            << kind.name << " at " << path.toStdString();
        return path;
    }
    // What lstat says of `path`: its type and size, to show a save left it alone.
    static std::pair<mode_t, off_t> Identity(const QString& path) {
        // Zeroed so that a failed lstat gives {0, 0} and not leftover memory.
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        // The mask drops the permission bits and leaves the type. lstat does not follow links, so
        // a link to /dev/zero gives S_IFLNK and 9, the length of the name it points to.
        return {status.st_mode & S_IFMT, status.st_size};
    }
    // The windows made afresh, as a new start of the program does.
    void Restart() {
        // The boxes are cleared between destroying and creating, so those found afterwards come
        // from the new windows.
        DestroyForms();
        dialogs.boxes.clear();
        CreateWindows();
    }
    // Runs `action`, expecting it to take less than a second.
    void Quickly(const std::function<void()>& action) {
        // The time is checked once the action has returned. A plain open of a fifo waits for a
        // writer and /dev/zero has no end, so a reader must look at the file's type before
        // reading.
        QElapsedTimer timer;
        timer.start();
        action();
        EXPECT_LT(timer.elapsed(), 1000) << "special files are refused at once";
    }
};

// Each kind goes through two rounds: the files opened with the main window's buttons, then the two
// files read at start-up.
TEST_F(SpecialFileTest, EveryReaderRefusesSpecialFilesAtOnce) {
    const QString loadError = "Error loading WAV sounds. Please make sure the 'Tones' folder "
                              "exists in the directory of this program. - LoadSounds()";
    for (const SpecialKind& kind : SpecialKinds) {
        SCOPED_TRACE(kind.name);
        struct Case {
            const char* name;
            QString file;
            QString error;
        };
        const QString base = folder.path() + "/" + kind.name;
        // The JPEG number is taken from the library's own header, so the expected text follows the
        // libjpeg that the test is built against.
        const std::vector<Case> cases = {
            {"text", base + ".txt", "Cannot open file " + base + ".txt: not a regular file."},
            {"bmp", base + ".bmp", "Bitmap image is not valid."},
            {"jpg", base + ".jpg", QStringLiteral("JPEG error #%1.").arg(JERR_INPUT_EMPTY)},
            {"ico", base + ".ico", "Icon image is not valid."},
            {"emf", base + ".emf", "Metafile is not valid."},
            {"wmf", base + ".wmf", "Metafile is not valid."},
        };
        // A marker: a load that emptied the editor before failing would lose it.
        MainForm->RichEdit1->setPlainText("keep");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Make(kind, c.file);
            dialogs.boxes.clear();
            dialogs.files = {c.file};
            // `name` is a char pointer, so std::string is needed to compare its contents. The wait
            // belongs to the timed action because a text load may finish after the click returns.
            Quickly([&] {
                (c.name == std::string("text") ? MainForm->LoadTextBtn : MainForm->LoadImageBtn)
                    ->click();
                WaitForTextLoad();
            });
            // The whole list is compared, so a second box fails the case as well as a wrong one.
            EXPECT_EQ(dialogs.boxes,
                      std::vector<Box>({{"exception", c.error, MsgDlgType::mtError}}));
        }
        EXPECT_EQ(MainForm->RichEdit1->toPlainText(), "keep");
        EXPECT_EQ(MainForm->Image1->GetPicture().GetGraphic(), nullptr);

        // The tone file and the store, read at start-up. A directory named Settings.dat
        // counts as no store at all.
        Make(kind, folder.path() + "/Tones/Tone001.wav");
        Make(kind, folder.path() + "/Settings.dat");
        Quickly([&] { Restart(); });
        const Box toneError = {"message", loadError, MsgDlgType::mtError};
        const Box storeError = {
            "message", "Settings were not loaded. Please make sure the disk is accessable.",
            MsgDlgType::mtError};
        // The order counts: the main window reports the tone before the settings window, made
        // after it, reports the store.
        const std::vector<Box> expected = kind.name == std::string("directory")
                                              ? std::vector<Box>{toneError}
                                              : std::vector<Box>{toneError, storeError};
        EXPECT_EQ(dialogs.boxes, expected);
        EXPECT_FALSE(MainForm->SoundsLoaded);
        // Two calls for each path: removeRecursively deletes the directory kind, QFile::remove the
        // fifo, link or socket.
        QDir(folder.path() + "/Tones/Tone001.wav").removeRecursively();
        QFile::remove(folder.path() + "/Tones/Tone001.wav");
        QDir(folder.path() + "/Settings.dat").removeRecursively();
        QFile::remove(folder.path() + "/Settings.dat");
        // A good tone, no store and fresh windows give the next kind the same starting state.
        CopyToneSample(folder.path());
        Restart();
    }
}

TEST_F(SpecialFileTest, FilesLargerThanTheirReaderTakesAreRefusedUnread) {
    // Sparse files: large to the readers, nothing on the disk.
    const auto sparse = [&](const QString& name, qint64 size) {
        QFile file(folder.path() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return file.fileName();
    };
    // 67,108,865 bytes, one more than the 64 MiB named in the error text.
    const QString text = sparse("huge.txt", (64LL << 20) + 1);
    const QString picture = sparse("huge.bmp", (128LL << 20) + 1);
    MainForm->RichEdit1->setPlainText("keep");
    dialogs.boxes.clear();
    // Listed in the order of the clicks below, text before picture.
    dialogs.files = {text, picture};
    Quickly([] {
        MainForm->LoadTextBtn->click();
        WaitForTextLoad();
    });
    Quickly([] { MainForm->LoadImageBtn->click(); });
    EXPECT_EQ(dialogs.boxes,
              std::vector<Box>({{"exception", "Cannot open file " + text + ": larger than 64 MiB.",
                                 MsgDlgType::mtError},
                                {"exception", "Bitmap image is not valid.", MsgDlgType::mtError}}));
    EXPECT_EQ(MainForm->RichEdit1->toPlainText(), "keep");

    QFile::remove(folder.path() + "/Tones/Tone001.wav");
    // 1 GiB in the tone's place; start-up has to give up on it within the same second.
    sparse("Tones/Tone001.wav", 1LL << 30);
    Quickly([&] { Restart(); });
    EXPECT_FALSE(MainForm->SoundsLoaded);
}

TEST_F(SpecialFileTest, SavesRefuseSpecialTargetsAndTouchNothing) {
    MainForm->RichEdit1->setPlainText("text");
    auto bitmap = std::make_unique<Bitmap>();
    // Gives Save Image a picture to write, so that its error comes from the target file.
    bitmap->SetWidth(4);
    bitmap->SetHeight(4);
    MainForm->Image1->SetGraphic(std::move(bitmap));
    for (const SpecialKind& kind : SpecialKinds) {
        SCOPED_TRACE(kind.name);
        struct Case {
            const char* name;
            QString file;
            // Receives the target's path. Save Settings ignores it, since that button asks for no
            // file name and writes to the store.
            std::function<void(const QString&)> save;
            Box error;
        };
        const QString text = folder.path() + "/" + kind.name + ".txt";
        const QString picture = folder.path() + "/" + kind.name + ".bmp";
        const QString store = folder.path() + "/Settings.dat";
        const std::vector<Case> cases = {
            {"Save Input Text",
             text,
             [&](const QString& f) {
                 dialogs.files = {f};
                 MainForm->SaveTextBtn->click();
                 WaitForTextSaves();
             },
             {"exception", "Cannot create file " + text + ".", MsgDlgType::mtError}},
            {"Save Image",
             picture,
             [&](const QString& f) {
                 dialogs.files = {f};
                 MainForm->SaveImageBtn->click();
             },
             {"exception", "Cannot create file " + picture + ".", MsgDlgType::mtError}},
            {"Save Settings",
             store,
             [](const QString&) { SettingsForm->SaveSettingsBtn->click(); },
             {"message",
              "Settings were not saved. Please make sure the disk is not write protected.",
              MsgDlgType::mtError}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Make(kind, c.file);
            // Taken after the special file is made and before the save, for the comparison below.
            const auto before = Identity(c.file);
            dialogs.boxes.clear();
            Quickly([&] { c.save(c.file); });
            EXPECT_EQ(dialogs.boxes, std::vector<Box>{c.error});
            // A save that wrote a new file and renamed it over the target would show here: the
            // type would turn into a regular file.
            EXPECT_EQ(Identity(c.file), before) << "the special file is still what it was";
            // Settings.dat is the same path for every kind, so the directory must go before the
            // socket is made there; Make could not remove it.
            QDir(c.file).removeRecursively();
            QFile::remove(c.file);
        }
    }
    // A link to a regular file is saved through: the link stays, the file it names changes.
    const QString target = folder.path() + "/target.txt";
    // The test writes nothing to target.txt itself, so what is read from it below comes from the
    // save.
    QFile::link(target, folder.path() + "/link.txt");
    dialogs.boxes.clear();
    dialogs.files = {folder.path() + "/link.txt"};
    MainForm->SaveTextBtn->click();
    WaitForTextSaves();
    EXPECT_TRUE(dialogs.boxes.empty());
    // Replacing the link with a regular file would also store the text, but would fail here.
    EXPECT_TRUE(QFileInfo(folder.path() + "/link.txt").isSymLink());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "text");
}

} // namespace
