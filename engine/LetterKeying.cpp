/*
 * Turns one character into bars, tones and pauses by calling a KeyingActions, so the same walk can
 * act at once or be recorded. LetterSteps runs KeyLetter against a recorder and hands back the
 * list, which keeps both in the same order. StepsLength then adds up the time in such a list.
 */
#include "LetterKeying.h"

#include "MorseAlphabet.h"

void KeyLetter(char32_t letter, const KeyingValues& values, KeyingActions& actions) {
    if (IsSpaceLetter(letter)) {
        actions.Pause(values.spacePause);
        return;
    }
    bool first = true;
    for (char element : MorseCodeOf(letter)) {
        // The gap comes before an element, so none trails the last: ".-" gives bar, tone, gap bar,
        // pause, bar, tone.
        if (!first) {
            actions.DrawSymbol(values.dotDashSpace, values.spaceColour);
            actions.Pause(values.dotDashPause);
        }
        first = false;
        if (element == '.') {
            actions.DrawSymbol(values.dotWidth, values.dotColour);
            actions.PlayTone(values.pitch, values.dotLength);
        } else {
            actions.DrawSymbol(values.dashWidth, values.dashColour);
            actions.PlayTone(values.pitch, values.dashLength);
        }
    }
}

namespace {

class StepRecorder : public KeyingActions {
  public:
    void DrawSymbol(int width, Colour colour) override {
        steps.push_back({KeyingStep::Kind::Bar, width, colour, 0});
    }
    void PlayTone(int pitch, int duration) override {
        steps.push_back({KeyingStep::Kind::Tone, duration, 0, pitch});
    }
    void Pause(int ms) override { steps.push_back({KeyingStep::Kind::Pause, ms, 0, 0}); }

    std::vector<KeyingStep> steps;
};

} // namespace

std::vector<KeyingStep> LetterSteps(char32_t letter, const KeyingValues& values) {
    StepRecorder recorder;
    KeyLetter(letter, values, recorder);
    // A member of a local is not moved implicitly on return; without the move the list would be
    // copied.
    return std::move(recorder.steps);
}

Clock::Duration StepsLength(const std::vector<KeyingStep>& steps) {
    Clock::Duration length{};
    for (const KeyingStep& step : steps)
        if (step.kind != KeyingStep::Kind::Bar)
            length += Milliseconds(step.amount);
    return length;
}
