// Plays a 60-character text at the 25 wpm preset through the real SDL output, finds
// every tone and silence in the captured stream, fits one rate factor for the output's
// clock from the tones, and prints how many elements were found against how many were
// expected, the largest error of any tone's length, and the largest error of any
// silence in which no injected stall fell.
//
//   timing_bench [--mode quiet|stalls|idle] [--capture FILE --capture-rate HZ]
//
// Without --capture the stream goes through SDL's disk driver into a file of floats;
// with it, the output is whatever SDL_AUDIODRIVER names (a sound server, say) and FILE
// receives what that output plays, as 16-bit stereo at HZ. Modes:
//   quiet   the run alone (a loaded machine is this mode with load around it);
//   stalls  the window thread is blocked for 100, 300 and 1000 ms at random moments;
//   idle    the run starts after a minute with nothing sounding.
#include "app/Application.h"
#include "app/TMainForm.h"
#include "engine/MorseAlphabet.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "settings/TSettingsForm.h"
#include "sound/Mixer.h"
#include "sound/SoundDevice.h"
#include "sound/ToneOutput.h"
#include "sound/WaveFile.h"
#include "support/ToneEdges.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Preset {
    int dot = 35, dash = 170, gap = 70, space = 240, letter = 160;
};

// The lengths, in ms, that keying `text` must produce: tones[i], and silences[i] the
// silence before tone i (silences[0] unused).
struct Expected {
    std::vector<double> tones;
    std::vector<double> silences;
};

Expected ExpectedLengths(const std::u32string& text, const Preset& p) {
    Expected e;
    double silence = 0;
    for (char32_t c : text) {
        if (c == U' ')
            silence += p.space;
        bool first = true;
        for (char element : MorseCodeOf(c)) {
            if (!first)
                silence += p.gap;
            e.silences.push_back(silence);
            e.tones.push_back(element == '.' ? p.dot : p.dash);
            silence = 0;
            first = false;
        }
        silence += p.letter;
    }
    return e;
}

// The tone's buffer as the run sees it, counting the tones sent, so that a stall can be
// matched to the silence it falls in: the one before the next tone to be sent.
class CountingBuffer : public SoundBuffer {
  public:
    explicit CountingBuffer(std::shared_ptr<SoundBuffer> inner) : inner_(std::move(inner)) {}
    bool Play(std::uint32_t flags, std::optional<ScheduledTime> at,
              std::optional<Clock::Duration> length) override {
        ++plays;
        return inner_->Play(flags, at, length);
    }
    bool Stop() override { return inner_->Stop(); }
    bool CancelFrom(const ScheduledTime& from) override { return inner_->CancelFrom(from); }
    bool SetVolume(int hundredths) override { return inner_->SetVolume(hundredths); }
    bool SetFrequency(std::uint32_t hertz) override { return inner_->SetFrequency(hertz); }
    Clock::TimePoint HeardAt(const ScheduledTime& at) const override { return inner_->HeardAt(at); }
    std::shared_ptr<SoundBuffer> Duplicate() override { return inner_->Duplicate(); }
    int plays = 0;

  private:
    std::shared_ptr<SoundBuffer> inner_;
};

void ProcessEventsFor(std::chrono::milliseconds length) {
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The left channel of `file` from byte `offset` on: floats or 16-bit, two channels.
std::vector<float> ReadCapture(const QString& file, qint64 offset, bool isFloat) {
    QFile raw(file);
    if (!raw.open(QIODevice::ReadOnly) || !raw.seek(offset))
        return {};
    const QByteArray bytes = raw.readAll();
    const size_t frameBytes = isFloat ? 8 : 4;
    std::vector<float> left(static_cast<size_t>(bytes.size()) / frameBytes);
    for (size_t i = 0; i < left.size(); ++i) {
        if (isFloat)
            std::memcpy(&left[i], bytes.constData() + i * frameBytes, 4);
        else
            left[i] =
                static_cast<float>(qFromLittleEndian<qint16>(bytes.constData() + i * frameBytes)) /
                32768.0f;
    }
    return left;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"mode", "quiet, stalls or idle", "mode", "quiet"});
    parser.addOption({"capture", "what the output plays, as 16-bit stereo", "file"});
    parser.addOption({"capture-rate", "the capture's frames per second", "hz", "48000"});
    parser.process(application);
    const QString mode = parser.value("mode");

    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("Tones"));
    QFile::copy(QStringLiteral(SINDREL_DATA_DIR "/Tones/Tone001.wav"),
                folder.filePath(QStringLiteral("Tones/Tone001.wav")));
    const bool disk = !parser.isSet("capture");
    const QString capture =
        disk ? folder.filePath(QStringLiteral("stream.raw")) : parser.value("capture");
    if (disk) {
        // The disk driver sleeps whole milliseconds per period (512 frames at 48 kHz,
        // 10.7 ms); rounded up, it runs a little slow, as a sound card's clock may.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "11", 1);
        setenv("SDL_DISKAUDIOFILE", capture.toUtf8().constData(), 1);
    }

    const QString start = QDir::currentPath();
    QDir::setCurrent(folder.path());
    CreateForms();
    QDir::setCurrent(start);
    if (!MainForm->SoundsLoaded) {
        std::fprintf(stderr, "the tone did not load\n");
        return 1;
    }
    // The run keys a counting voice on the same tone sample.
    SoundDevice& device = MainForm->Output()->Device();
    std::optional<WaveBuffer> tone = ReadWaveBuffer(
        folder.filePath(QStringLiteral("Tones/Tone001.wav")).toStdString(),
        BufferFrequencyControl | BufferPanControl | BufferVolumeControl, &device.GetMixer());
    if (!tone) {
        std::fprintf(stderr, "the tone did not load\n");
        return 1;
    }
    auto counting = std::make_shared<CountingBuffer>(tone->buffer);
    MainForm->ToneBuffer = MainForm->Output()->AddVoice(counting);
    const Preset preset;
    SettingsForm->DotLengthEdit->SetValue(preset.dot);
    SettingsForm->DashLengthEdit->SetValue(preset.dash);
    SettingsForm->DotDashPauseEdit->SetValue(preset.gap);
    SettingsForm->SpacePauseEdit->SetValue(preset.space);
    SettingsForm->LetterPauseEdit->SetValue(preset.letter);
    const QString text =
        QStringLiteral("cq cq de sindrel the quick brown fox jumps over 1234567890 ok").left(60);
    MainForm->show();
    MainForm->RichEdit1->setPlainText(text);
    const StreamFormat format = device.Format();
    // As in the program, the stream has run since start-up before the first Go.
    ProcessEventsFor(mode == "idle" ? 65s : 2s);
    const bool closedAtGo = !device.StreamOpen();

    // Stalls of each length at random moments at least two seconds apart.
    std::set<int> stalledSilences;
    std::vector<std::unique_ptr<QTimer>> stalls;
    if (mode == "stalls") {
        std::mt19937 random(std::random_device{}());
        int at = 500;
        for (int length : {100, 300, 1000, 100, 300, 1000}) {
            at += std::uniform_int_distribution<int>(1500, 3500)(random);
            auto timer = std::make_unique<QTimer>();
            timer->setSingleShot(true);
            QObject::connect(timer.get(), &QTimer::timeout, [length, &counting, &stalledSilences] {
                // The silence before the next tone to start holds this stall.
                stalledSilences.insert(counting->plays);
                std::this_thread::sleep_for(std::chrono::milliseconds(length));
            });
            timer->start(at);
            stalls.push_back(std::move(timer));
        }
    }
    // The disk driver starts its file afresh when the stream reopens after idling.
    const qint64 offset = disk && closedAtGo ? 0 : QFileInfo(capture).size();
    MainForm->GoBtnClick();
    while (!MainForm->GoBtn->isEnabled())
        ProcessEventsFor(10ms);
    // Let the last tone and its fade reach the output and the capture. An output that
    // runs slower than real time (the disk driver on a loaded machine) is still behind
    // when the run returns: wait until the mixer has rendered everything.
    const Mixer& mixer = device.GetMixer();
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!mixer.Idle() && std::chrono::steady_clock::now() < giveUp)
        ProcessEventsFor(10ms);
    ProcessEventsFor(800ms);
    const std::vector<float> left = ReadCapture(capture, offset, disk && format.floatSamples);
    const int rate = disk ? format.rate : parser.value("capture-rate").toInt();
    DestroyForms();

    const ToneEdges edges = FindToneEdges(left, rate, 700.0);
    const Expected expected = ExpectedLengths(text.toStdU32String(), preset);
    const size_t found = std::min(edges.rises.size(), edges.falls.size());
    std::printf("%s, %s: %zu of %zu tones found", disk ? "disk driver" : "sound server",
                qPrintable(mode), found, expected.tones.size());
    std::printf(" (the stream was %s when Go was pressed)\n", closedAtGo ? "closed, idle" : "open");
    if (found != expected.tones.size()) {
        // Where the recording first departs from the text: a split or a lost tone.
        const double framesPerMs = rate / 1000.0;
        for (size_t i = 0; i < found && i < expected.tones.size(); ++i) {
            const double length = (edges.falls[i] - edges.rises[i]) / framesPerMs;
            if (std::fabs(length - expected.tones[i]) > 1) {
                std::printf("  tone %zu: %.1f ms where %.0f ms belonged, at %.1f s\n", i, length,
                            expected.tones[i], edges.rises[i] / rate);
                break;
            }
        }
        return 1;
    }
    double toneFrames = 0;
    double toneMs = 0;
    for (size_t i = 0; i < found; ++i) {
        toneFrames += edges.falls[i] - edges.rises[i];
        toneMs += expected.tones[i];
    }
    const double framesPerMs = toneFrames / toneMs;
    double worstTone = 0;
    double worstSilence = 0;
    double longestStalled = 0;
    for (size_t i = 0; i < found; ++i) {
        worstTone = std::max(worstTone, std::fabs((edges.falls[i] - edges.rises[i]) / framesPerMs -
                                                  expected.tones[i]));
        if (i == 0)
            continue;
        const double error =
            (edges.rises[i] - edges.falls[i - 1]) / framesPerMs - expected.silences[i];
        if (stalledSilences.contains(static_cast<int>(i)))
            longestStalled = std::max(longestStalled, error);
        else
            worstSilence = std::max(worstSilence, std::fabs(error));
        if (std::getenv("TIMING_BENCH_DETAIL"))
            std::printf("%4zu silence %8.3f ms off, tone %8.3f ms off%s\n", i, error,
                        (edges.falls[i] - edges.rises[i]) / framesPerMs - expected.tones[i],
                        stalledSilences.contains(static_cast<int>(i)) ? " (stall)" : "");
    }
    std::printf("  output clock: %.5f of the nominal %d frames per second\n",
                framesPerMs * 1000 / rate, rate);
    std::printf("  largest error of any tone: %.4f ms\n", worstTone);
    std::printf("  largest error of any silence without a stall: %.4f ms\n", worstSilence);
    if (mode == "stalls")
        std::printf("  %zu silences held a stall; the longest grew by %.1f ms\n",
                    stalledSilences.size(), longestStalled);
    std::printf("  shortest rise (10%%-90%%): %.2f ms, shortest fall: %.2f ms\n",
                edges.shortestRise / framesPerMs, edges.shortestFall / framesPerMs);
    return 0;
}
