#pragma once

#include <QString>
#include <array>

// The durations a words-per-minute preset sets, in ms, and its speed text.
struct SpeedPreset {
    int dotLength;
    int dashLength;
    int dotDashPause;
    int spacePause;
    int letterPause;
    const char* speedText;
};

// The presets of the list's items 0 to 4 ("5 wpm" to "25 wpm").
extern const std::array<SpeedPreset, 5> SpeedPresets;
// The list's last item, which unlocks the durations.
constexpr int CustomPresetIndex = 5;

// The speed text that picking item `index` of the list shows ("Speed: 21 wpm",
// "Speed: custom"); empty for an index outside the list.
QString SpeedTextOf(int index);
