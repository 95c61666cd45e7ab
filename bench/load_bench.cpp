// Loads text files through Load Text File, as a user would, and prints how long each
// took until the input box had shown it: 5 MB of prose, 1 MB without a line break,
// 1 MB of NUL bytes and 1 MB of other control bytes.
#include "app/Application.h"
#include "app/TMainForm.h"
#include "platform/TButton.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

// `size` bytes, byte i being `byte(i)`.
QByteArray Bytes(qsizetype size, const std::function<char(qsizetype)>& byte) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = byte(i);
    return bytes;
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
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"5 MB of prose, 70-character lines",
         Bytes(5 << 20, [&](qsizetype i) { return line[i % line.size()]; })},
        {"1 MB without a line break",
         Bytes(1 << 20, [&](qsizetype i) { return words[i % words.size()]; })},
        {"1 MB of NUL bytes", QByteArray(1 << 20, '\0')},
        {"1 MB of control bytes",
         Bytes(1 << 20, [](qsizetype i) { return static_cast<char>(1 + i % 8); })},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        const QString path = folder.path() + "/text.txt";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(c.bytes) != c.bytes.size())
            return 1;
        file.close();
        MainForm->RichEdit1->clear();
        QApplication::processEvents();
        dialogs.files = {path};
        QElapsedTimer timer;
        timer.start();
        MainForm->LoadTextBtn->click();
        MainForm->repaint();
        QApplication::processEvents();
        std::printf("load %-36s %7.3f s (%lld characters in the box)\n", c.name,
                    static_cast<double>(timer.nsecsElapsed()) / 1e9,
                    static_cast<long long>(MainForm->RichEdit1->document()->characterCount()));
    }
    DestroyForms();
    SetDialogs(nullptr);
    return 0;
}
