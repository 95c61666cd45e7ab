// Loads text files through Load Text File, as a user would, and prints for each how long
// it took until the input box held the whole text, the longest time the window went
// without handling events meanwhile, and the process's peak memory so far: 60 MB of
// prose first (the peak is then that load's), then 5 MB of prose, 1 MB without a line
// break, 1 MB of NUL bytes and 1 MB of other control bytes.
#include "app/Application.h"
#include "app/TMainForm.h"
#include "platform/TButton.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

// `size` bytes, byte i being `byte(i)`.
QByteArray Bytes(qsizetype size, const std::function<char(qsizetype)>& byte) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = byte(i);
    return bytes;
}

long PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    CreateForms();
    MainForm->show();
    const QByteArray line =
        "the quick brown fox jumps over the lazy dog and runs far away again\r\n";
    const QByteArray words = "the quick brown fox jumps over the lazy dog ";
    struct Case {
        const char* name;
        qsizetype size;
        std::function<char(qsizetype)> byte;
    };
    const auto prose = [&](qsizetype i) { return line[i % line.size()]; };
    const std::vector<Case> cases = {
        {"60 MB of prose, 70-character lines", 60'000'000, prose},
        {"5 MB of prose, 70-character lines", 5 << 20, prose},
        {"1 MB without a line break", 1 << 20,
         [&](qsizetype i) { return words[i % words.size()]; }},
        {"1 MB of NUL bytes", 1 << 20, [](qsizetype) { return '\0'; }},
        {"1 MB of control bytes", 1 << 20,
         [](qsizetype i) { return static_cast<char>(1 + i % 8); }},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        const QString path = folder.path() + "/text.txt";
        {
            QFile file(path);
            const QByteArray bytes = Bytes(c.size, c.byte);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return 1;
        }
        MainForm->RichEdit1->clear();
        QApplication::processEvents();
        dialogs.files = {path};
        // A timer that should fire every millisecond: the gaps between its ticks are the
        // times the window did not answer.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticks.start();
        MainForm->LoadTextBtn->click();
        longestGap = std::max(longestGap, sinceTick.restart());
        while (MainForm->LoadingText())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        MainForm->repaint();
        QApplication::processEvents();
        ticks.stop();
        std::printf("load %-36s %7.3f s, window unanswered at most %4lld ms, peak %5ld MB "
                    "(%lld characters in the box)\n",
                    c.name, static_cast<double>(timer.nsecsElapsed()) / 1e9,
                    static_cast<long long>(longestGap), PeakMegabytes(),
                    static_cast<long long>(MainForm->RichEdit1->document()->characterCount()));
    }
    DestroyForms();
    SetDialogs(nullptr);
    return 0;
}
