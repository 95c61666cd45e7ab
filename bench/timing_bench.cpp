// Plays a 60-character text at the 25 wpm preset through the real SDL output (the
// disk driver, paced in real time), finds every tone and gap in the captured stream,
// fits one rate factor for the driver's clock, and prints the largest remaining timing
// error, the shortest rise and fall times, and the cost of rendering an audio period.
#include "ToneEdges.h"
#include "app/Application.h"
#include "app/TMainForm.h"
#include "engine/MorseAlphabet.h"
#include "platform/TCSpinEdit.h"
#include "settings/TSettingsForm.h"
#include "sound/Mixer.h"
#include "sound/SoundDevice.h"
#include "sound/SoundTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct Preset {
    int dot = 35, dash = 170, gap = 70, space = 240, letter = 160;
};

// The tone and silence lengths, in ms, that keying `text` must produce, in order,
// starting with the first tone.
std::vector<double> ExpectedLengths(const std::u32string& text, const Preset& p) {
    std::vector<double> lengths;
    double silence = -1; // before the first tone nothing counts
    for (char32_t c : text) {
        if (c == U' ') {
            if (silence >= 0)
                silence += p.space;
        } else {
            bool first = true;
            for (char element : MorseCodeOf(c)) {
                if (!first)
                    silence += p.gap;
                if (silence >= 0)
                    lengths.push_back(silence);
                lengths.push_back(element == '.' ? p.dot : p.dash);
                silence = 0;
                first = false;
            }
        }
        if (silence >= 0)
            silence += p.letter;
    }
    return lengths;
}

// Microseconds of processor time to render one period with a tone sounding.
double RenderMicrosecondsPerPeriod(int rate, int period) {
    auto mixer = std::make_shared<Mixer>(rate, 2, 0, std::make_unique<ExactFrameClock>(rate, Clock::TimePoint()));
    QFile file(QStringLiteral(SINDREL_DATA_DIR "/Tones/Tone001.wav"));
    file.open(QIODevice::ReadOnly);
    const QByteArray wav = file.readAll();
    BufferDescription d;
    d.bufferBytes = static_cast<std::uint32_t>(wav.size() - 44);
    d.format = {1, 1, 11025, 22050, 2, 16, 0};
    auto buffer = mixer->CreateBuffer(d, std::as_bytes(std::span(wav.constData() + 44, static_cast<size_t>(d.bufferBytes))));
    buffer->SetFrequency(11000);
    std::vector<float> out(static_cast<size_t>(period) * 2);
    const int periods = 2000;
    timespec start{};
    timespec end{};
    buffer->Play(0, std::nullopt);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (int i = 0; i < periods; ++i)
        mixer->Render(out.data(), period);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double ns = static_cast<double>(end.tv_sec - start.tv_sec) * 1e9 + static_cast<double>(end.tv_nsec - start.tv_nsec);
    return ns / 1000 / periods;
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("Tones"));
    QFile::copy(QStringLiteral(SINDREL_DATA_DIR "/Tones/Tone001.wav"), folder.filePath(QStringLiteral("Tones/Tone001.wav")));
    const QString capture = folder.filePath(QStringLiteral("stream.raw"));
    // The disk driver sleeps this long per period of 512 frames at 48 kHz.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "10", 1);
    setenv("SDL_DISKAUDIOFILE", capture.toUtf8().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const QString start = QDir::currentPath();
    QDir::setCurrent(folder.path());
    CreateForms();
    QDir::setCurrent(start);
    if (!SoundsLoaded) {
        std::fprintf(stderr, "the tone did not load\n");
        return 1;
    }
    const Preset preset;
    SettingsForm->DotLengthEdit->SetValue(preset.dot);
    SettingsForm->DashLengthEdit->SetValue(preset.dash);
    SettingsForm->DotDashPauseEdit->SetValue(preset.gap);
    SettingsForm->SpacePauseEdit->SetValue(preset.space);
    SettingsForm->LetterPauseEdit->SetValue(preset.letter);
    const QString text = QStringLiteral("cq cq de sindrel the quick brown fox jumps over 1234567890 ok").left(60);
    MainForm->show();
    MainForm->RichEdit1->setPlainText(text);
    const SDL_AudioSpec spec = OpenedSoundDevice->Spec();
    // As in the program, where the stream has run since start-up, the stream clock has
    // locked on before the first Go.
    const auto locked = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < locked)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    MainForm->GoBtnClick();
    // Let the last tone and its fade reach the stream.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    DestroyForms();
    ReleaseSoundLayer();

    QFile raw(capture);
    raw.open(QIODevice::ReadOnly);
    const QByteArray bytes = raw.readAll();
    const auto* frames = reinterpret_cast<const float*>(bytes.constData());
    std::vector<float> left(static_cast<size_t>(bytes.size()) / sizeof(float) / spec.channels);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = frames[i * spec.channels];
    const ToneEdges edges = FindToneEdges(left, spec.freq, 700.0);

    std::vector<double> measured; // frames: tone, gap, tone, ...
    for (size_t i = 0; i < edges.rises.size() && i < edges.falls.size(); ++i) {
        if (i > 0)
            measured.push_back(edges.rises[i] - edges.falls[i - 1]);
        measured.push_back(edges.falls[i] - edges.rises[i]);
    }
    const std::vector<double> expected = ExpectedLengths(text.toStdU32String(), preset);
    if (measured.size() != expected.size()) {
        std::fprintf(stderr, "found %zu tones and gaps, expected %zu\n", measured.size(), expected.size());
        return 1;
    }
    double measuredTotal = 0;
    double expectedTotal = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        measuredTotal += measured[i];
        expectedTotal += expected[i];
    }
    const double framesPerMs = measuredTotal / expectedTotal;
    double worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        worst = std::max(worst, std::fabs(measured[i] / framesPerMs - expected[i]));
        if (std::getenv("TIMING_BENCH_DETAIL"))
            std::printf("%4zu expected %6.1f measured %9.3f\n", i, expected[i], measured[i] / framesPerMs);
    }

    std::printf("keyed %lld characters at 25 wpm: %zu tones and gaps\n", static_cast<long long>(text.size()), expected.size());
    std::printf("driver clock: %.5f of the nominal %d frames per second\n", framesPerMs * 1000 / spec.freq, spec.freq);
    std::printf("largest error of any element or gap: %.4f ms\n", worst);
    std::printf("shortest rise (10%%-90%%): %.2f ms, shortest fall: %.2f ms\n",
                edges.shortestRise / framesPerMs, edges.shortestFall / framesPerMs);
    const double periodUs = RenderMicrosecondsPerPeriod(spec.freq, spec.samples);
    std::printf("audio callback: %.1f us per period of %d frames (%.3f%% of its %.2f ms)\n", periodUs,
                spec.samples, periodUs / (spec.samples * 1e6 / spec.freq) * 100, spec.samples * 1000.0 / spec.freq);
    return 0;
}
