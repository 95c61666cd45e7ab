// The one atomic replacement every save goes through, case by case: what is written,
// what is refused, and that a failure leaves the old file and nothing else.
#include "platform/ReplaceFile.h"
#include "support/FilePermissions.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Both contents end in CR LF and are compared byte for byte, so a save that translated line ends
// would fail the comparison.
const QByteArray NewBytes = "the new content\r\n";
const QByteArray OldBytes = "the old content\r\n";

// One temporary folder for each test, with helpers that look at it through their own system calls
// and Qt, not through the code under test.
class ReplaceFixture {
  public:
    ReplaceFixture() { EXPECT_TRUE(folder.isValid()); }

    QString Path(const QString& name) const { return folder.filePath(name); }
    QByteArray Native(const QString& name) const { return QFile::encodeName(Path(name)); }

    // The umask takes bits away from the mode given to open, so chmod sets the exact mode
    // afterwards. A mode without write permission, such as 0444, does not hinder the write itself:
    // for a file just created it binds only later opens.
    void Write(const QString& name, const QByteArray& bytes, mode_t mode = 0644) const {
        const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
        ::close(fd);
        ::chmod(Native(name).constData(), mode);
    }
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    // Uses lstat, so a link is reported as a link and not as its target. The result holds the type
    // bits too: callers mask with 07777 for permissions or use the S_IS macros. It is 0 when the
    // name does not exist.
    mode_t Mode(const QString& name) const {
        struct stat status {};
        return ::lstat(Native(name).constData(), &status) == 0 ? status.st_mode : 0;
    }
    // Hidden brings in names that begin with a dot, and System brings in fifos and links whose
    // target is missing. Without them a leftover temporary file could go unseen. The names come
    // back sorted.
    QStringList Entries(const QString& sub = ".") const {
        return QDir(Path(sub)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                         QDir::System);
    }
    // Makes `sub` a small disk holding old.txt, and fills it. False when this process
    // may not mount.
    bool MountFullDisk(const QString& sub) {
        if (!QDir(folder.path()).mkdir(sub))
            return false;
        disk = std::make_unique<SmallDisk>(Path(sub));
        if (!disk->Mounted())
            return false;
        // The old file has to be written before the disk is filled, because afterwards there is no
        // room for it.
        Write(sub + "/old.txt", OldBytes);
        disk->Fill();
        return true;
    }

    QTemporaryDir folder;
    // Declared after the folder, so it is destroyed first and the folder it sits in is removed
    // last.
    std::unique_ptr<SmallDisk> disk;
};

struct Case {
    const char* name;
    // Prepares the folder and returns the name to save to; empty to skip the case.
    std::function<QString(ReplaceFixture&)> prepare;
    ReplaceOutcome outcome;
    // The errno value the status must carry. It is 0 for a success and also for NotRegular, where
    // the target is refused for its kind and not because a system call failed.
    int error;
    // What must hold afterwards, besides the outcome and the folder's list of names.
    std::function<void(ReplaceFixture&, const QString& name)> check;
    // The names the save adds to the file's folder: nothing else may appear.
    QStringList created = {};
};

void HoldsTheNewBytes(ReplaceFixture& f, const QString& name) {
    EXPECT_EQ(f.Read(name), NewBytes);
}
void KeepsTheOldBytes(ReplaceFixture& f, const QString& name) {
    EXPECT_EQ(f.Read(name), OldBytes);
}

const Case Cases[] = {
    {"NewFileGetsTheUmask",
     [](ReplaceFixture&) {
         ::umask(027);
         return QString("new.txt");
     },
     ReplaceStatus::Replaced,
     0,
     [](ReplaceFixture& f, const QString& name) {
         HoldsTheNewBytes(f, name);
         // A new file gets 0666 less the umask: 0666 without the bits of 027 is 0640. The 0600 of
         // a private temporary file, or the 0644 of the usual mask, would fail here.
         EXPECT_EQ(f.Mode(name) & 07777, 0640u);
     },
     {"new.txt"}},
    {"ModeKept",
     [](ReplaceFixture& f) {
         // 0604 is a mode that no new file gets under the test's umask of 022, which gives 0644.
         // It can only come from the old file.
         f.Write("old.txt", OldBytes, 0604);
         return QString("old.txt");
     },
     ReplaceStatus::Replaced, 0,
     [](ReplaceFixture& f, const QString& name) {
         HoldsTheNewBytes(f, name);
         EXPECT_EQ(f.Mode(name) & 07777, 0604u);
     }},
    {"ReadOnlyFileReplacedAndStaysReadOnly",
     [](ReplaceFixture& f) {
         // Putting another file at a name needs write permission on the folder, not on the file
         // that had the name, so a read-only file can be replaced.
         f.Write("old.txt", OldBytes, 0444);
         return QString("old.txt");
     },
     ReplaceStatus::Replaced, 0,
     [](ReplaceFixture& f, const QString& name) {
         HoldsTheNewBytes(f, name);
         EXPECT_EQ(f.Mode(name) & 07777, 0444u);
     }},
    {"LinkWrittenThrough",
     [](ReplaceFixture& f) {
         f.Write("target.txt", OldBytes, 0600);
         // The link's target is relative, so it counts from the link's own folder and not from the
         // working directory of the process.
         EXPECT_EQ(::symlink("target.txt", f.Native("link.txt").constData()), 0);
         return QString("link.txt");
     },
     ReplaceStatus::Replaced, 0,
     [](ReplaceFixture& f, const QString& name) {
         EXPECT_TRUE(S_ISLNK(f.Mode(name))) << "the link stays a link";
         EXPECT_EQ(f.Read("target.txt"), NewBytes);
         EXPECT_EQ(f.Mode("target.txt") & 07777, 0600u);
     }},
    {"DanglingLinkCreatesItsTarget",
     [](ReplaceFixture& f) {
         // The link itself is already in the folder's list before the save, so only its target is
         // named as created.
         EXPECT_EQ(::symlink("missing.txt", f.Native("link.txt").constData()), 0);
         return QString("link.txt");
     },
     ReplaceStatus::Replaced,
     0,
     [](ReplaceFixture& f, const QString& name) {
         EXPECT_TRUE(S_ISLNK(f.Mode(name)));
         EXPECT_EQ(f.Read("missing.txt"), NewBytes);
     },
     {"missing.txt"}},
    {"LongName",
     [](ReplaceFixture& f) {
         // 246 and 4 make 250 bytes, close to the usual limit of 255 for one name. A temporary
         // name made by adding more than five bytes to this one would be refused.
         const QString name = QString(246, 'n') + ".txt";
         f.Write(name, OldBytes);
         return name;
     },
     ReplaceStatus::Replaced, 0, HoldsTheNewBytes},
    {"LongNonAsciiName",
     [](ReplaceFixture&) { return QString(125, QChar(0xE9)) + ".txt"; },
     ReplaceStatus::Replaced,
     0,
     HoldsTheNewBytes,
     {QString(125, QChar(0xE9)) + ".txt"}},
    {"ReadOnlyFolder",
     [](ReplaceFixture& f) {
         QDir(f.folder.path()).mkdir("locked");
         // Written before the folder loses its write permission, since no file can be created in
         // it afterwards. The mode 0555 still lets the folder be entered and listed, and the test
         // gives it 0755 again at its end so that its content can be removed.
         f.Write("locked/old.txt", OldBytes);
         ::chmod(f.Native("locked").constData(), 0555);
         return QString("locked/old.txt");
     },
     ReplaceStatus::CannotCreate, EACCES, KeepsTheOldBytes},
    {"FullDisk",
     [](ReplaceFixture& f) {
         // The empty name tells the test to skip the case when the small disk could not be
         // mounted.
         return f.MountFullDisk("disk") ? QString("disk/old.txt") : QString();
     },
     ReplaceStatus::WriteFailed, ENOSPC, KeepsTheOldBytes},
    {"Fifo",
     [](ReplaceFixture& f) {
         ::mkfifo(f.Native("fifo").constData(), 0644);
         // Opening a fifo for writing normally waits for a reader, so a save that did not look at
         // the target's kind first could hang here.
         return QString("fifo");
     },
     ReplaceStatus::NotRegular, 0,
     [](ReplaceFixture& f, const QString& name) { EXPECT_TRUE(S_ISFIFO(f.Mode(name))); }},
    {"LinkToADevice",
     [](ReplaceFixture& f) {
         EXPECT_EQ(::symlink("/dev/null", f.Native("null").constData()), 0);
         return QString("null");
     },
     ReplaceStatus::NotRegular, 0,
     [](ReplaceFixture&, const QString&) {
         // Looks at the device itself: had the save followed the link and put a file in its place,
         // a regular file would be found there.
         struct stat status {};
         ASSERT_EQ(::stat("/dev/null", &status), 0);
         EXPECT_TRUE(S_ISCHR(status.st_mode));
     }},
    {"Folder",
     [](ReplaceFixture& f) {
         QDir(f.folder.path()).mkdir("folder");
         // The check below has nothing to add, as the list of names already shows that the folder
         // is still there. It is an empty lambda because calling a std::function that holds
         // nothing throws.
         return QString("folder");
     },
     ReplaceStatus::NotRegular, 0, [](ReplaceFixture&, const QString&) {}},
};

class ReplaceFileTest : public testing::TestWithParam<Case> {};

// Prepares a case, lists the folder, saves once and compares the status, the file and the list
// with what the case says.
TEST_P(ReplaceFileTest, EndsAsTheCaseSaysAndLeavesNoTemporaryFile) {
    const Case& c = GetParam();
    ReplaceFixture f;
    // Root passes the permission checks that ReadOnlyFolder relies on for its EACCES. Declared
    // after the fixture, this object is gone before the temporary folder is removed.
    ObeyFilePermissions permissions;
    if (!permissions.Active())
        GTEST_SKIP() << "file permissions cannot be made to bind";
    // Set before the case is prepared, so that a case may choose its own umask, as
    // NewFileGetsTheUmask does. The old value is kept to be put back at the end.
    const mode_t mask = ::umask(022);
    const QString name = c.prepare(f);
    if (name.isEmpty())
        GTEST_SKIP() << "no private mount namespace (" << std::strerror(errno) << "): needs root";
    // The folder the file is in, relative to the fixture's: "." for "new.txt" and "disk" for
    // "disk/old.txt".
    const QString sub = QFileInfo(name).path();
    // Taken after the preparation and before the save, so it holds what the case itself made. The
    // created names are appended at the end, which is why the list is sorted again.
    QStringList expected = f.Entries(sub) + c.created;
    expected.sort();

    const ReplaceStatus status = ReplaceFile(f.Path(name), NewBytes);

    EXPECT_EQ(static_cast<ReplaceOutcome>(status), c.outcome);
    EXPECT_EQ(status.Error(), c.error) << status.Reason().toStdString();
    // For NotRegular the error number is 0, so the reason is all that explains the refusal.
    if (c.outcome != ReplaceStatus::Replaced) {
        EXPECT_FALSE(status.Reason().isEmpty()) << "a failure says why";
    }
    c.check(f, name);
    EXPECT_EQ(f.Entries(sub), expected) << "no temporary file is left";
    ::chmod(f.Native("locked").constData(), 0755);
    ::umask(mask);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFileTest, testing::ValuesIn(Cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FileReplacementTest, TheTemporaryFileIsPrivateUntilComplete) {
    ReplaceFixture f;
    // With no umask nothing is masked away, so the privacy checked below has to come from the mode
    // the temporary file is created with.
    const mode_t mask = ::umask(0);
    FileReplacement replacement(f.Path("new.txt"));
    ASSERT_TRUE(replacement.Write(NewBytes));
    struct stat status {};
    // Asks through the descriptor because the file may have no name to look up.
    ASSERT_EQ(::fstat(replacement.Descriptor(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u) << "no one else may read a half-written file";
    EXPECT_FALSE(QFile::exists(f.Path("new.txt")));
    EXPECT_EQ(static_cast<ReplaceOutcome>(replacement.Commit()), ReplaceStatus::Replaced);
    EXPECT_EQ(f.Read("new.txt"), NewBytes);
    // The final mode arrives with the commit: 0666 less a umask of 0 is 0666.
    EXPECT_EQ(f.Mode("new.txt") & 07777, 0666u);
    ::umask(mask);
}

TEST(FileReplacementTest, AnUncommittedReplacementLeavesNothing) {
    ReplaceFixture f;
    f.Write("old.txt", OldBytes);
    {
        // Destroyed at the end of this block without a commit, so its destructor has to discard
        // what was written.
        FileReplacement replacement(f.Path("old.txt"));
        ASSERT_TRUE(replacement.Write(NewBytes));
    }
    EXPECT_EQ(f.Read("old.txt"), OldBytes);
    EXPECT_EQ(f.Entries(), QStringList{"old.txt"});
}

// Until its commit the new file has no name: a process killed while writing it leaves
// nothing in the folder.
TEST(FileReplacementTest, TheNewFileHasNoNameUntilCommitted) {
    ReplaceFixture f;
    f.Write("old.txt", OldBytes);
    FileReplacement replacement(f.Path("old.txt"));
    ASSERT_TRUE(replacement.Write(NewBytes));
    // Complete answers Replaced although the old file is still in place; only the commit below
    // puts the new one at its name.
    ASSERT_EQ(static_cast<ReplaceOutcome>(replacement.Complete()), ReplaceStatus::Replaced);
    struct stat status {};
    ASSERT_EQ(::fstat(replacement.Descriptor(), &status), 0);
    // A link count of 0 means that no folder lists the file. Where a file system cannot do that,
    // the temporary file has a name and the check below does not apply.
    if (status.st_nlink != 0)
        GTEST_SKIP() << "this file system has no unnamed files";
    EXPECT_EQ(f.Entries(), QStringList{"old.txt"}) << "nothing but the old file, complete or not";
    EXPECT_EQ(static_cast<ReplaceOutcome>(replacement.Commit()), ReplaceStatus::Replaced);
    EXPECT_EQ(f.Read("old.txt"), NewBytes);
    // A hard link cannot be made over an existing name, so an unnamed file may need a passing
    // second name on its way to this one. None may stay.
    EXPECT_EQ(f.Entries(), QStringList{"old.txt"});
}

// ---- Replacing files together ------------------------------------------------

struct TogetherCase {
    const char* name;
    size_t blocked; // the file whose target becomes a folder before the commit
};

class CommitTogetherTest : public testing::TestWithParam<TogetherCase> {};

// Three old files and a new one are replaced together; one target turns into a folder
// after its replacement began. Every other target must stay as it was, the new one
// absent, and no temporary file or second name be left.
TEST_P(CommitTogetherTest, AFolderAtOneTargetLeavesEveryOldFileAsItWas) {
    const TogetherCase& c = GetParam();
    ReplaceFixture f;
    const QStringList names = {"a.txt", "b.txt", "c.txt", "new.txt"};
    for (const QString& name : names.first(3))
        f.Write(name, OldBytes + name.toUtf8());
    // This vector owns the replacements and the next one lends them to the commit in the same
    // order, so the index reported as failed can be compared with the blocked one.
    std::vector<std::unique_ptr<FileReplacement>> files;
    std::vector<FileReplacement*> together;
    for (const QString& name : names) {
        files.push_back(std::make_unique<FileReplacement>(f.Path(name)));
        ASSERT_TRUE(files.back()->Write(NewBytes));
        together.push_back(files.back().get());
    }
    // Done after the replacements were begun, so each saw a regular file or none at its target.
    // For "new.txt" there is nothing to remove, and the result is not looked at.
    QFile::remove(f.Path(names[c.blocked]));
    ASSERT_TRUE(QDir(f.folder.path()).mkdir(names[c.blocked]));

    const TogetherStatus status = CommitTogether(together);

    // WriteFailed and not NotRegular, because the folder appears only after the replacement began.
    // EISDIR is what a rename gives when a file would take the place of a folder.
    EXPECT_EQ(static_cast<ReplaceOutcome>(status.status), ReplaceStatus::WriteFailed);
    EXPECT_EQ(status.status.Error(), EISDIR) << status.status.Reason().toStdString();
    EXPECT_EQ(status.failed, c.blocked);
    for (size_t i = 0; i < 3; ++i) {
        if (i != c.blocked) {
            // Each old file holds its own name after the common text, so files put back under each
            // other's names would be noticed.
            EXPECT_EQ(f.Read(names[i]), OldBytes + names[i].toUtf8()) << names[i].toStdString();
        }
    }
    // The blocked name stays in the list, now as a folder. With 3 blocked, that folder is
    // "new.txt" itself, which is then expected as a fourth name.
    QStringList expected = names.first(3);
    if (c.blocked == 3)
        expected.append(names[3]);
    EXPECT_EQ(f.Entries(), expected) << "no new file, temporary file or second name";
}

INSTANTIATE_TEST_SUITE_P(Blocked, CommitTogetherTest,
                         testing::Values(TogetherCase{"First", 0}, TogetherCase{"Middle", 1},
                                         TogetherCase{"LastOld", 2}, TogetherCase{"New", 3}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CommitTogetherTest, ReplacesEveryFileAndLeavesNoSecondName) {
    ReplaceFixture f;
    f.Write("a.txt", OldBytes, 0604);
    FileReplacement a(f.Path("a.txt"));
    FileReplacement b(f.Path("b.txt"));
    // The two contents differ in their last byte, so a commit that mixed up the files would fail.
    ASSERT_TRUE(a.Write(NewBytes + "a"));
    ASSERT_TRUE(b.Write(NewBytes + "b"));
    FileReplacement* const together[] = {&a, &b};

    const TogetherStatus status = CommitTogether(together);

    EXPECT_EQ(static_cast<ReplaceOutcome>(status.status), ReplaceStatus::Replaced);
    EXPECT_EQ(f.Read("a.txt"), NewBytes + "a");
    EXPECT_EQ(f.Read("b.txt"), NewBytes + "b");
    EXPECT_EQ(f.Mode("a.txt") & 07777, 0604u);
    EXPECT_EQ(f.Entries(), (QStringList{"a.txt", "b.txt"}));
}

} // namespace
