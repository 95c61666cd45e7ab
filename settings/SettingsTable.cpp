/*
 * Holds the fixed description of each setting that the form, the store and the defaults are all
 * driven by. A row's index must equal its Setting value, because lookups index the table directly,
 * and rows of one store line must stand together, because a change of line between neighbours
 * starts a new line in the file and a new group of controls on the form. Reordering rows therefore
 * changes the meaning of stored files as well as the window.
 */
#include "SettingsTable.h"

#include "platform/Colour.h"

namespace {

using enum Setting;
using enum SettingKind;
// Also the pitch box's limit, not just that of the durations.
constexpr int Durations = 9999999;

} // namespace

// The durations have hints that are never shown, and the Default button leaves them to
// the presets.
const std::array<SettingRow, SettingCount> SettingsTable = {{
    {SpeedPreset, PresetList, "WPMBox", "WP&M:", 2, 5, 0, false, true, 1},
    {Pitch, NumberBox, "PitchEdit", "&Pitch (WAV file Hz):", 11000, Durations, 100, true, true, 1},
    {DotLength, NumberBox, "DotLengthEdit", "Do&t duration:", 40, Durations, 5, false, false, 1},
    {DashLength, NumberBox, "DashLengthEdit", "Da&sh duration:", 200, Durations, 5, false, false,
     1},
    {DotDashPause, NumberBox, "DotDashPauseEdit", "Pa&use between dots and dashes:", 100, Durations,
     5, false, false, 1},
    {SpacePause, NumberBox, "SpacePauseEdit", "W&hite space pause:", 200, Durations, 5, false,
     false, 1},
    {LetterPause, NumberBox, "LetterPauseEdit", "Pause between each &letter:", 250, Durations, 5,
     false, false, 1},
    {ImageWidth, NumberBox, "ImageWidthEdit", "I&mage width (pixels):", 589, 9999, 1, true, true,
     2},
    {TopIndent, NumberBox, "TopIndentEdit", "Top &Indent (pixels):", 5, 999, 1, true, true, 2},
    {LeftIndent, NumberBox, "LeftIndentEdit", "L&eft Indent (pixels):", 5, 999, 1, true, true, 2},
    {LineHeight, NumberBox, "LineHeightEdit", "Line &height (pixels):", 2, 999, 1, true, true, 2},
    {DotWidth, NumberBox, "DotWidthEdit", "&Dot width (pixels):", 3, 999, 1, true, true, 2},
    {DashWidth, NumberBox, "DashWidthEdit", "Dash &width (pixels):", 8, 999, 1, true, true, 2},
    {DotDashSpace, NumberBox, "DotDashSpaceEdit", "Spa&ce between dots and dashes (pixels):", 3,
     999, 1, true, true, 2},
    {SymbolSpace, NumberBox, "SymbolSpaceEdit", "Space &between each code letter (pixels):", 7, 999,
     1, true, true, 2},
    {RowSpace, NumberBox, "RowSpaceEdit", "Space &between each &row (pixels):", 10, 999, 1, true,
     true, 2},
    {CanvasColour, ColourSwatch, "CanvasImage", "Canvas...", White, 0, 0, false, true, 3},
    {DotColour, ColourSwatch, "DotImage", "Dot...", Blue, 0, 0, false, true, 3},
    {DashColour, ColourSwatch, "DashImage", "Dash...", Blue, 0, 0, false, true, 3},
    {SpaceColour, ColourSwatch, "SpaceImage", "Space...", White, 0, 0, false, true, 3},
}};

// The enum value is the index, with no search and no bounds check: ImageWidth is 7 and gets the
// eighth row. The reference is to the table itself, so it stays valid for the whole run.
const SettingRow& RowOf(Setting setting) {
    return SettingsTable[static_cast<size_t>(setting)];
}
