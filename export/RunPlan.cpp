/*
 * Walks the text once, keying each character without sound, to learn where each part of an export
 * starts and ends and where its tones fall. Time comes either from the paced keying or from a run
 * length at the window's speed. Both report tones to one sink, which feeds the word cues and
 * counts the tones. That count decides whether a letter or a part has sounded.
 */
#include "RunPlan.h"

#include "OfflineKeying.h"
#include "PartSplitter.h"
#include "engine/MorseAlphabet.h"

namespace {

// A silent run that tells where each tone sounds.
class CueingRunLength : public RunLength {
  public:
    // Keeps a reference to `tone`, so the sink must outlive this object.
    CueingRunLength(int rate, const PacedKeying::ToneSink& tone) : rate_(rate), tone_(tone) {}
    void PlayTone(int pitch, int duration) override {
        // Both ends are converted from the run's total time, so rounding does not add up from tone
        // to tone.
        const std::int64_t start = OfflineKeying::FramesOf(Elapsed(), rate_);
        RunLength::PlayTone(pitch, duration);
        tone_(start, OfflineKeying::FramesOf(Elapsed(), rate_));
    }

  private:
    int rate_;
    const PacedKeying::ToneSink& tone_;
};

} // namespace

RunPlan PlanRun(const QString& text, const ExportRequest& request, const KeyingValues& keying,
                int letterPause) {
    RunPlan plan;
    PartSplitter splitter(request.split.value_or(SplitRule{}), text, request.rate);
    std::optional<PacedKeying> paced;
    if (request.pace)
        paced.emplace(*request.pace, request.rate);
    WordCues cues;
    long long tones = 0;
    long long partTones = 0; // the tones keyed before the last part began
    const PacedKeying::ToneSink cueElement = [&](std::int64_t start, std::int64_t end) {
        cues.Element(start, end);
        ++tones;
    };
    CueingRunLength runLength(request.rate, cueElement);
    RunPoint lead{0, 0, 0, 0, {}, paced};
    plan.parts.push_back({lead, 0, 0, 0, {}});
    // No piece starts at -1, so the first character always sets `pieceIndex`.
    qsizetype piece = -1;
    long long pieceIndex = 0;
    ForEachRunCharacter(text, 0, [&](qsizetype from, char32_t letter) {
        if (from != piece) {
            piece = from;
            pieceIndex = plan.characters;
        }
        const std::int64_t frame = paced
                                       ? paced->NextStartFrame()
                                       : OfflineKeying::FramesOf(runLength.Elapsed(), request.rate);
        const Clock::Duration time =
            paced ? OfflineKeying::TimeOf(frame, request.rate) : runLength.Elapsed();
        const RunPoint here{piece, pieceIndex, plan.characters, frame, time, paced};
        // A part with no sound is not a part of its own: what it holds (a heading alone,
        // say) goes on into the next.
        if (splitter.Before(plan.characters, letter, here.frame) && tones != partTones) {
            plan.parts.back().end = here.frame;
            // The new part's end stays 0 until the next cut or the end of the run sets it. If 12
            // tones came before it, `partTones` becomes 12, and no further cut is made until a
            // 13th sounds.
            plan.parts.push_back({lead, here.index, here.frame, 0, splitter.Heading()});
            partTones = tones;
        }
        ++plan.characters;
        if (!MorseCodeOf(letter).empty()) {
            ++plan.keyed;
        } else if (!IsSpaceLetter(letter) && letter != U'\r' && letter != U'\n') {
            ++plan.skipped;
            if (plan.unkeyed.find(letter) == std::u32string::npos)
                plan.unkeyed += letter;
        }
        if (request.captions)
            cues.Letter(letter);
        const long long tonesBefore = tones;
        if (paced) {
            paced->Key(letter, cueElement);
        } else {
            KeyLetter(letter, keying, runLength);
            runLength.Pause(letterPause);
        }
        // `here` was taken before the letter was keyed, so rendering from it sounds the letter
        // whole. Silent characters leave `lead` at the last one that sounded.
        if (tones != tonesBefore)
            lead = here;
        return true;
    });
    plan.frames =
        paced ? paced->EndFrame() : OfflineKeying::FramesOf(runLength.Elapsed(), request.rate);
    // Nor is a last part with no sound: it ends the part before it.
    if (plan.parts.size() > 1 && tones == partTones)
        plan.parts.pop_back();
    // After a silent last part is dropped, this moves the end of the part before it from the cut
    // to the end of the run.
    plan.parts.back().end = plan.frames;
    if (request.captions)
        plan.cues = cues.Take();
    return plan;
}
