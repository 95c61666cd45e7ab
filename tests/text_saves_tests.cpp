// Saved text where no thread can be started: a program of its own, with one thread, so
// that the child it forks to run under a thread limit is whole.
#include "app/TextSaves.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(TextSavesWithoutAThread, WritesAtOnceAndReportsAFailureAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QString saved = dir.filePath("saved.txt");
    const QString nowhere = dir.filePath("no folder/x.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit binds only users without privileges: as root, the child becomes a user
        // of its own, with no other process counting against it.
        if (::geteuid() == 0) {
            const auto user = static_cast<uid_t>(200000 + ::getpid() % 100000);
            if (::chmod(folder.constData(), 0777) != 0 || ::setgid(user) != 0 ||
                ::setuid(user) != 0)
                ::_exit(90);
        }
        const rlimit one{1, 1};
        ::setrlimit(RLIMIT_NPROC, &one);
        std::vector<QString> failures;
        TextSaves saves;
        QObject::connect(&saves, &TextSaves::Failed,
                         [&failures](const QString& message) { failures.push_back(message); });
        saves.Save(saved, "a\nb");
        if (saves.Busy() || !failures.empty())
            ::_exit(91);
        saves.Save(nowhere, "x");
        if (failures != std::vector<QString>{"Cannot create file " + nowhere})
            ::_exit(92);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "90: no user of its own; 91: the first save was not "
                                         "written at once; 92: the failure was not reported";
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "a\r\nb");
}

} // namespace
