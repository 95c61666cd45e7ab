#include "SpeedPresets.h"

// Fixed data, not a formula: from 10 wpm on the dot stays 35 ms and the pauses carry
// the speed.
const std::array<SpeedPreset, 5> SpeedPresets = {{
    {40, 250, 150, 2050, 1550, "Speed: 5 wpm"},
    {35, 200, 110, 1020, 650, "Speed: 10 wpm"},
    {35, 170, 80, 700, 350, "Speed: 15 wpm"},
    {35, 170, 75, 310, 235, "Speed: 21 wpm"},
    {35, 170, 70, 240, 160, "Speed: 25 wpm"},
}};

QString SpeedTextOf(int index) {
    if (index >= 0 && index < static_cast<int>(SpeedPresets.size()))
        return QString::fromUtf8(SpeedPresets[static_cast<size_t>(index)].speedText);
    if (index == CustomPresetIndex)
        return QStringLiteral("Speed: custom");
    return {};
}
