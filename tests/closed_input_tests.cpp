// The export started with its standard input closed, as `Sindrel --export x.wav <&-`
// does: the text it would read from there is said to be missing, not some other file's
// error.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs the real program in a fresh folder and sends its messages to a file, so that the exit code,
// the exact text and the absence of an output file can be checked.
TEST(ClosedStandardInput, IsReportedAsClosed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::link(QStringLiteral(SINDREL_DATA_DIR "/Tones"), folder.filePath("Tones")));
    const QByteArray errors = QFile::encodeName(folder.filePath("errors"));
    const QByteArray out = QFile::encodeName(folder.filePath("x.wav"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in the order they were added. With descriptor 0 free, the file
    // for standard error may first open there, but it is then moved to 2, which leaves 0 closed.
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const QByteArray cwd = QFile::encodeName(folder.path());
    posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());
    char program[] = SINDREL_PATH;
    char exportOption[] = "--export";
    char wpm[] = "--wpm";
    char twenty[] = "20";
    // posix_spawn takes pointers to non-const characters, hence the writable arrays above; the
    // null pointer ends the list.
    char* argv[] = {program, exportOption, const_cast<char*>(out.constData()),
                    wpm,     twenty,       nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to compare, so the test stops here in that case.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    QFile messages(QString::fromLocal8Bit(errors));
    ASSERT_TRUE(messages.open(QIODevice::ReadOnly));
    EXPECT_EQ(messages.readAll(),
              "Sindrel: Cannot open file standard input: standard input is closed\n");
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(out)));
}

} // namespace
