#include "ExportText.h"

#include "Captions.h"
#include "EncodeThread.h"
#include "ExportProgress.h"
#include "OfflineKeying.h"
#include "PacedKeying.h"
#include "PartSplitter.h"
#include "PartedOutput.h"
#include "engine/InputText.h"
#include "files/TextFiles.h"
#include "platform/FrameworkError.h"
#include "settings/SettingsStore.h"
#include "sound/FrameClock.h"
#include "sound/Mixer.h"
#include "sound/WaveFile.h"
#include "sound/WaveFormat.h"

#include <algorithm>
#include <cstdio>

namespace {

// The flags the window loads the tone with.
constexpr std::uint32_t ToneFlags = BufferFrequencyControl | BufferPanControl | BufferVolumeControl;

// UTF-16 units of the text turned into the run's form at a time: that form takes four
// bytes a character, so a long text is never held in it whole.
constexpr qsizetype PieceUnits = 64 * 1024;

// Calls `key` with each character of `boxText` as the run walks it (InputTextOf), a
// piece at a time; a piece never ends inside a surrogate pair.
template <class Key> void ForEachRunCharacter(const QString& boxText, Key key) {
    for (qsizetype start = 0; start < boxText.size();) {
        qsizetype end = std::min(start + PieceUnits, boxText.size());
        if (end < boxText.size() && boxText[end - 1].isHighSurrogate())
            ++end;
        for (char32_t letter : InputTextOf(boxText.sliced(start, end - start)))
            key(letter);
        start = end;
    }
}

// The run keyed without sound.
struct RunPlan {
    long long characters = 0;
    std::int64_t frames = 0;
    std::vector<std::int64_t> partStarts; // the first frame of every part but the first
    std::vector<WordCue> cues;            // when captions are asked for
};

// A silent run that tells where each tone sounds.
class CueingRunLength : public RunLength {
  public:
    CueingRunLength(int rate, WordCues& cues) : rate_(rate), cues_(cues) {}
    void PlayTone(int pitch, int duration) override {
        const std::int64_t start = OfflineKeying::FramesOf(Elapsed(), rate_);
        RunLength::PlayTone(pitch, duration);
        cues_.Element(start, OfflineKeying::FramesOf(Elapsed(), rate_));
    }

  private:
    int rate_;
    WordCues& cues_;
};

RunPlan PlanRun(const QString& text, const ExportRequest& request, const KeyingValues& keying,
                int letterPause) {
    RunPlan plan;
    PartSplitter splitter(request.split.value_or(SplitRule{}), text, request.rate);
    std::optional<PacedKeying> paced;
    if (request.pace)
        paced.emplace(*request.pace, request.rate);
    WordCues cues;
    CueingRunLength runLength(request.rate, cues);
    const PacedKeying::ToneSink cueElement = [&](std::int64_t start, std::int64_t end) {
        cues.Element(start, end);
    };
    ForEachRunCharacter(text, [&](char32_t letter) {
        splitter.Before(plan.characters++, letter,
                        paced ? paced->NextStartFrame()
                              : OfflineKeying::FramesOf(runLength.Elapsed(), request.rate));
        if (request.captions)
            cues.Letter(letter);
        if (paced) {
            paced->Key(letter, cueElement);
        } else {
            KeyLetter(letter, keying, runLength);
            runLength.Pause(letterPause);
        }
    });
    plan.frames =
        paced ? paced->EndFrame() : OfflineKeying::FramesOf(runLength.Elapsed(), request.rate);
    plan.partStarts = splitter.PartStarts();
    if (request.captions)
        plan.cues = cues.Take();
    return plan;
}

void Report(const QString& message) {
    std::fprintf(stderr, "Sindrel: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int ExportText(const ExportRequest& request) {
    ExportProgress progress(0, false);
    try {
        // The run walks the text as the window's input box holds it.
        const QString text = BoxPlainText(ReadTextInput(request.textPath));

        const SettingsFile store =
            LoadSettingsFile(request.programFolder + QStringLiteral("Settings.dat"));
        if (store.unreadable)
            Report(QStringLiteral("Settings were not loaded; the initial settings apply."));
        const KeyingValues keying = KeyingOf(store.settings);
        const int letterPause = store.settings[Setting::LetterPause];

        // Keyed once without sound first: the file's kind may depend on its length.
        const RunPlan plan = PlanRun(text, request, keying, letterPause);
        if (plan.characters == 0)
            throw FrameworkError(QStringLiteral("The text is empty: there is nothing to export."));
        if (plan.frames == 0)
            throw FrameworkError(QStringLiteral(
                "The text has no character with a Morse code: there is nothing to export."));

        const Clock::TimePoint origin{};
        const auto mixer = std::make_shared<Mixer>(
            request.rate, 1, 0, std::make_unique<ExactFrameClock>(request.rate, origin));
        const QString tonePath = request.programFolder + QStringLiteral("Tones/Tone001.wav");
        const std::optional<WaveBuffer> tone =
            ReadWaveBuffer(tonePath.toStdString(), ToneFlags, mixer.get());
        if (!tone)
            throw FrameworkError(
                QStringLiteral("Error loading WAV sounds: cannot read %1").arg(tonePath));

        PartedOutput output(request, plan.partStarts, plan.frames, plan.cues);
        EncodeThread encoder([&output](std::span<const float> block) { output.Write(block); });
        OfflineKeying run(*mixer, *tone->buffer, origin,
                          [&encoder](std::span<const float> block) { encoder.Write(block); });
        progress = ExportProgress(plan.characters, request.progress);
        long long done = 0;
        if (request.pace) {
            PacedKeying paced(*request.pace, request.rate);
            const PacedKeying::ToneSink sound = [&](std::int64_t start, std::int64_t end) {
                run.PlayToneBetween(keying.pitch, start, end);
            };
            ForEachRunCharacter(text, [&](char32_t letter) {
                paced.Key(letter, sound);
                progress.Update(++done, run.RenderedSeconds());
            });
            run.MoveTo(paced.EndFrame());
        } else {
            ForEachRunCharacter(text, [&](char32_t letter) {
                KeyLetter(letter, keying, run);
                run.Pause(letterPause);
                progress.Update(++done, run.RenderedSeconds());
            });
        }
        run.Finish();
        progress.Update(done, run.RenderedSeconds());
        encoder.Finish();
        progress.End();
        output.Commit();
        return 0;
    } catch (const FrameworkError& error) {
        progress.End();
        Report(error.Message());
        return 1;
    }
}
