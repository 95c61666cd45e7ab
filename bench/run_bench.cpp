// Plays texts of 1,000, 10,000 and 100,000 characters with every duration at its
// minimum on a fake clock and prints the cost per character and the peak memory; then
// plays a single paragraph of 100,000 characters (no line break, in the input box as in
// the output box) and prints the cost per character of its first and last 10,000.
// Run it from the program folder (build/release/bin), which holds the tone.
#include "app/Application.h"
#include "app/TMainForm.h"
#include "platform/TCSpinEdit.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"
#include "support/FakeClock.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// Text as a user would load it: words and lines of about sixty characters.
QString SampleText(int length) {
    const QString line =
        QStringLiteral("the quick brown fox jumps over the lazy dog 0123456789 ok\n");
    QString text;
    while (text.size() < length)
        text += line;
    return text.left(length);
}

// Windows made afresh with every duration at its minimum.
void CreateFastForms() {
    CreateForms();
    for (TCSpinEdit* box :
         {SettingsForm->DotLengthEdit, SettingsForm->DashLengthEdit, SettingsForm->DotDashPauseEdit,
          SettingsForm->SpacePauseEdit, SettingsForm->LetterPauseEdit})
        box->SetValue(1);
    MainForm->show();
}

// The benchmark's fake clock, on which the run's timers follow one another at once.
FakeClock* runClock = nullptr;

double MicrosecondsPerCharacter(int length) {
    CreateFastForms();
    MainForm->RichEdit1->setPlainText(SampleText(length));
    const auto start = std::chrono::steady_clock::now();
    MainForm->GoBtnClick();
    runClock->RunUntilIdle();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    DestroyForms();
    return std::chrono::duration<double, std::micro>(elapsed).count() / length;
}

// Plays one paragraph of `length` characters and returns the cost per character, in
// microseconds, of its first and of its last `part` characters.
std::pair<double, double> ParagraphCost(int length, int part) {
    CreateFastForms();
    QString paragraph = SampleText(length);
    paragraph.replace(QLatin1Char('\n'), QLatin1Char(' '));
    MainForm->RichEdit1->setPlainText(paragraph);
    // The progress text changes once for each character played: its changes time the run.
    std::vector<std::chrono::steady_clock::time_point> shown;
    shown.reserve(static_cast<size_t>(length) + 2);
    QObject::connect(MainForm->StatusBar1, &TStatusBar::PanelTextSet,
                     [&shown](int panel, const QString&) {
                         if (panel == 0)
                             shown.push_back(std::chrono::steady_clock::now());
                     });
    MainForm->GoBtnClick();
    runClock->RunUntilIdle();
    DestroyForms();
    const auto perCharacter = [&](size_t from, size_t to) {
        return std::chrono::duration<double, std::micro>(shown[to] - shown[from]).count() /
               static_cast<double>(to - from);
    };
    // The first change is "Playing." at the start, the last "Ready." at the end.
    return {perCharacter(1, static_cast<size_t>(part) + 1),
            perCharacter(shown.size() - 1 - static_cast<size_t>(part), shown.size() - 1)};
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    FakeClock clock;
    SetAppClock(&clock);
    runClock = &clock;
    double first = 0;
    for (int length : {1000, 10000, 100000}) {
        const double cost = MicrosecondsPerCharacter(length);
        if (first == 0)
            first = cost;
        std::printf("playback run, %6d characters: %8.1f us per character (%.2f x the "
                    "1,000-character cost)\n",
                    length, cost, cost / first);
    }
    const auto [firstPart, lastPart] = ParagraphCost(100000, 10000);
    std::printf("one 100,000-character paragraph: first 10,000 %8.1f us per character, last 10,000 "
                "%8.1f us (%.2f x)\n",
                firstPart, lastPart, lastPart / firstPart);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    SetAppClock(nullptr);
    return 0;
}
