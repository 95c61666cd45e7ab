// Plays texts of 1,000, 10,000 and 100,000 characters with every duration at its
// minimum on a fake clock and prints the cost per character and the peak memory.
#include "app/Application.h"
#include "app/TMainForm.h"
#include "platform/FakeClock.h"
#include "platform/TCSpinEdit.h"
#include "settings/TSettingsForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Text as a user would load it: words and lines of about sixty characters.
QString SampleText(int length) {
    const QString line = QStringLiteral("the quick brown fox jumps over the lazy dog 0123456789 ok\n");
    QString text;
    while (text.size() < length)
        text += line;
    return text.left(length);
}

double MicrosecondsPerCharacter(int length) {
    CreateForms();
    for (TCSpinEdit* box : {SettingsForm->DotLengthEdit, SettingsForm->DashLengthEdit,
                            SettingsForm->DotDashPauseEdit, SettingsForm->SpacePauseEdit,
                            SettingsForm->LetterPauseEdit})
        box->SetValue(1);
    MainForm->show();
    MainForm->RichEdit1->setPlainText(SampleText(length));
    const auto start = std::chrono::steady_clock::now();
    MainForm->GoBtnClick();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    DestroyForms();
    return std::chrono::duration<double, std::micro>(elapsed).count() / length;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    FakeClock clock;
    SetAppClock(&clock);
    double first = 0;
    for (int length : {1000, 10000, 100000}) {
        const double cost = MicrosecondsPerCharacter(length);
        if (first == 0)
            first = cost;
        std::printf("playback run, %6d characters: %8.1f us per character (%.2f x the 1,000-character cost)\n",
                    length, cost, cost / first);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    SetAppClock(nullptr);
    return 0;
}
