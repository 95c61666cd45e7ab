#include "ExportText.h"

#include "ExportProgress.h"
#include "OfflineKeying.h"
#include "SoundFileOutput.h"
#include "engine/InputText.h"
#include "files/TextFiles.h"
#include "platform/FrameworkError.h"
#include "settings/SettingsStore.h"
#include "sound/FrameClock.h"
#include "sound/Mixer.h"
#include "sound/WaveFile.h"
#include "sound/WaveFormat.h"

#include <cstdio>

namespace {

// The flags the window loads the tone with.
constexpr std::uint32_t ToneFlags = BufferFrequencyControl | BufferPanControl | BufferVolumeControl;

void Report(const QString& message) {
    std::fprintf(stderr, "Sindrel: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int ExportText(const ExportRequest& request) {
    ExportProgress progress(0, false);
    try {
        // The run walks the text as the window's input box holds it.
        const std::u32string text = InputTextOf(BoxPlainText(ReadTextInput(request.textPath)));

        const SettingsFile store =
            LoadSettingsFile(request.programFolder + QStringLiteral("Settings.dat"));
        if (store.unreadable)
            Report(QStringLiteral("Settings were not loaded; the initial settings apply."));
        const KeyingValues keying = KeyingOf(store.settings);
        const int letterPause = store.settings[Setting::LetterPause];

        const Clock::TimePoint origin{};
        const auto mixer = std::make_shared<Mixer>(
            request.rate, 1, 0, std::make_unique<ExactFrameClock>(request.rate, origin));
        const QString tonePath = request.programFolder + QStringLiteral("Tones/Tone001.wav");
        const std::optional<WaveBuffer> tone =
            ReadWaveBuffer(tonePath.toStdString(), ToneFlags, mixer.get());
        if (!tone)
            throw FrameworkError(
                QStringLiteral("Error loading WAV sounds: cannot read %1").arg(tonePath));

        SoundFileOutput output(request.output, request.format, request.rate);
        OfflineKeying run(*mixer, *tone->buffer, origin,
                          [&output](std::span<const float> block) { output.Write(block); });
        progress = ExportProgress(static_cast<long long>(text.size()), request.progress);
        long long done = 0;
        for (char32_t letter : text) {
            KeyLetter(letter, keying, run);
            run.Pause(letterPause);
            progress.Update(++done, run.RenderedSeconds());
        }
        run.Finish();
        progress.Update(done, run.RenderedSeconds());
        progress.End();
        output.Commit();
        return 0;
    } catch (const FrameworkError& error) {
        progress.End();
        Report(error.Message());
        return 1;
    }
}
