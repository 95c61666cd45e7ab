#include "LetterKeying.h"

#include "MorseAlphabet.h"

void KeyLetter(char32_t letter, const KeyingValues& values, KeyingActions& actions) {
    if (IsSpaceLetter(letter)) {
        actions.Pause(values.spacePause);
        return;
    }
    bool first = true;
    for (char element : MorseCodeOf(letter)) {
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
