#pragma once

#include "platform/Clock.h"
#include "platform/Colour.h"

#include <vector>

// The settings one character is keyed with, read once before it.
struct KeyingValues {
    Colour spaceColour = 0;
    Colour dotColour = 0;
    Colour dashColour = 0;
    int pitch = 0;        // Hz
    int dotLength = 0;    // ms
    int dashLength = 0;   // ms
    int dotDashPause = 0; // ms
    int spacePause = 0;   // ms
    int dotWidth = 0;     // pixels
    int dashWidth = 0;    // pixels
    int dotDashSpace = 0; // pixels
};

// What keying a character does to the world.
class KeyingActions {
  public:
    virtual ~KeyingActions() = default;
    // Paints a bar of `width` pixels at the drawing cursor and moves the cursor past it.
    virtual void DrawSymbol(int width, Colour colour) = 0;
    // Sounds the tone at `pitch` Hz for `duration` ms.
    virtual void PlayTone(int pitch, int duration) = 0;
    // A silent wait of `ms` milliseconds.
    virtual void Pause(int ms) = 0;
};

// Keys `letter` completely: a space is a pause; a character without an entry does
// nothing; otherwise each element paints its bar and sounds its tone, with a gap bar
// and the gap pause before every element but the first.
void KeyLetter(char32_t letter, const KeyingValues& values, KeyingActions& actions);

// One thing keying a character does, in the order KeyLetter does them.
struct KeyingStep {
    enum class Kind { Bar, Tone, Pause };
    Kind kind = Kind::Pause;
    int amount = 0; // a bar's width in pixels, a tone's or a pause's length in ms
    Colour colour = 0;
    int pitch = 0; // a tone's, in Hz

    bool operator==(const KeyingStep&) const = default;
};

// The steps KeyLetter takes for `letter`, so that a run can take them one timer at a
// time instead of waiting inside the keying.
std::vector<KeyingStep> LetterSteps(char32_t letter, const KeyingValues& values);

// How long keying `steps` takes: its tones and pauses.
Clock::Duration StepsLength(const std::vector<KeyingStep>& steps);
