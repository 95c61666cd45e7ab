// How long the window thread is held by the commands that could wait on it: ending or
// completing a text load, saving text, settings and the code image, loading a picture,
// and the first tone after the sound stream closed for idleness (which opens it again). For each,
// 10 times: how long its handler took, and the longest the window went without handling events
// meanwhile, as a watchdog thread sees a 1 ms heartbeat of the window thread. Runs offscreen
// through the default sound output (PULSE_SERVER names a server; bench/window_waits starts a
// private one).
//   window_waits [folder for the files, default: a new one under the current folder]
#include "app/Application.h"
#include "app/TMainForm.h"
#include "platform/TButton.h"
#include "settings/TSettingsForm.h"
#include "sound/SoundDevice.h"
#include "sound/ToneOutput.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

double Ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void ProcessEventsFor(std::chrono::milliseconds length) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < length.count())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The longest time the window thread went without a heartbeat.
class Watchdog {
  public:
    Watchdog() {
        beat_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat_, &QTimer::timeout,
                         [this] { last_ = Steady::now().time_since_epoch().count(); });
        beat_.start(1);
        last_ = Steady::now().time_since_epoch().count();
        thread_ = std::thread([this] {
            while (!done_) {
                std::this_thread::sleep_for(200us);
                const auto gap = Steady::now().time_since_epoch().count() - last_.load();
                longest_ = std::max(longest_.load(), gap);
            }
        });
    }
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }
    void Reset() {
        last_ = Steady::now().time_since_epoch().count();
        longest_ = 0;
    }
    double LongestMs() const { return Ms(Steady::duration(longest_.load())); }

  private:
    QTimer beat_;
    std::atomic<Steady::rep> last_{0};
    std::atomic<Steady::rep> longest_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct Scenario {
    const char* name;
    std::function<void()> before;  // sets the scene, on the window thread
    std::function<void()> handler; // what is timed
    std::function<void()> after;   // lets it end
};

void Report(const char* name, std::vector<double> handler, std::vector<double> stalls) {
    std::sort(handler.begin(), handler.end());
    std::sort(stalls.begin(), stalls.end());
    std::printf("%-46s handler median %6.2f ms, largest %6.2f ms; window's longest stall "
                "median %6.2f ms, largest %6.2f ms\n",
                name, handler[handler.size() / 2], handler.back(), stalls[stalls.size() / 2],
                stalls.back());
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QTemporaryDir made(QDir::current().filePath(QStringLiteral("window_waits-XXXXXX")));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : made.path();
    QDir().mkpath(folder + QStringLiteral("/Tones"));
    QFile::copy(QStringLiteral(SINDREL_DATA_DIR "/Tones/Tone001.wav"),
                folder + QStringLiteral("/Tones/Tone001.wav"));
    ScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    const QString start = QDir::currentPath();
    QDir::setCurrent(folder);
    SoundDevice::Options sound;
    sound.idleClose = 300ms;
    CreateForms(sound);
    QDir::setCurrent(start);
    MainForm->show();
    if (!MainForm->SoundsLoaded) {
        std::fprintf(stderr, "window_waits: the tone did not load\n");
        return 1;
    }

    QByteArray large;
    const QByteArray line = "the quick brown fox jumps over the lazy dog and runs far away\r\n";
    while (large.size() < (20 << 20))
        large += line;
    const QString largePath = folder + QStringLiteral("/large.txt");
    QFile file(largePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(large) != large.size())
        return 1;
    file.close();
    const QString savedPath = folder + QStringLiteral("/saved.txt");
    const QString imagePath = folder + QStringLiteral("/code.bmp");
    const auto startLoad = [&] {
        dialogs.files = {largePath};
        MainForm->LoadTextBtn->click();
    };
    const auto waitForLoad = [] {
        while (MainForm->LoadingText())
            ProcessEventsFor(5ms);
    };
    SoundDevice& device = MainForm->Output()->Device();
    const auto waitForIdleClose = [&] {
        MainForm->RichEdit1->setPlainText(QStringLiteral("e"));
        while (device.StreamOpen())
            ProcessEventsFor(10ms);
    };

    const std::vector<Scenario> scenarios = {
        {"Clear Text Boxes while 20 MB are read", startLoad,
         [] { MainForm->ClearTextBtn->click(); }, [] { ProcessEventsFor(300ms); }},
        {"Load Text File while 20 MB are read",
         [&] {
             startLoad();
             dialogs.files = {largePath};
         },
         [] { MainForm->LoadTextBtn->click(); },
         [&] {
             MainForm->ClearTextBtn->click();
             ProcessEventsFor(300ms);
         }},
        {"Save Input Text while 20 MB are read",
         [&] {
             startLoad();
             dialogs.files = {savedPath};
         },
         [] { MainForm->SaveTextBtn->click(); },
         [&] {
             waitForLoad();
             MainForm->ClearTextBtn->click();
         }},
        {"Save Input Text of 1 MB",
         [&] {
             MainForm->RichEdit1->setPlainText(QString::fromLatin1(large.left(1 << 20)));
             dialogs.files = {savedPath};
         },
         [] { MainForm->SaveTextBtn->click(); }, [] { MainForm->ClearTextBtn->click(); }},
        {"Save Settings", [] {}, [] { SettingsForm->SaveSettingsBtn->click(); }, [] {}},
        {"The pitch preview after the idle close", waitForIdleClose,
         [] { MainForm->PreviewTone(11000, 120); }, [] { ProcessEventsFor(200ms); }},
        {"Go after the idle close", waitForIdleClose, [] { MainForm->GoBtn->click(); },
         [] {
             while (!MainForm->GoBtn->isEnabled())
                 ProcessEventsFor(10ms);
         }},
        // The code image the runs above keyed.
        {"Save Image", [&] { dialogs.files = {imagePath}; },
         [] { MainForm->SaveImageBtn->click(); }, [] {}},
        {"Load Image of that picture", [&] { dialogs.files = {imagePath}; },
         [] { MainForm->LoadImageBtn->click(); }, [] {}},
    };
    Watchdog watchdog;
    for (const Scenario& scenario : scenarios) {
        std::vector<double> handler;
        std::vector<double> stalls;
        for (int i = 0; i < 10; ++i) {
            scenario.before();
            ProcessEventsFor(5ms);
            watchdog.Reset();
            const Steady::time_point began = Steady::now();
            scenario.handler();
            handler.push_back(Ms(Steady::now() - began));
            ProcessEventsFor(5ms);
            stalls.push_back(watchdog.LongestMs());
            scenario.after();
        }
        Report(scenario.name, handler, stalls);
    }
    // A command that failed was not measured: say so.
    for (const ScriptedDialogs::Box& box : dialogs.boxes)
        if (box.type == MsgDlgType::mtError)
            std::printf("window_waits: a box said \"%s\"\n", qPrintable(box.text));
    DestroyForms();
    SetDialogs(nullptr);
    return 0;
}
