#pragma once

#include <array>

// The twenty settings; each one's value is its position in the store.
enum class Setting {
    SpeedPreset,
    Pitch,
    DotLength,
    DashLength,
    DotDashPause,
    SpacePause,
    LetterPause,
    ImageWidth,
    TopIndent,
    LeftIndent,
    LineHeight,
    DotWidth,
    DashWidth,
    DotDashSpace,
    SymbolSpace,
    RowSpace,
    CanvasColour,
    DotColour,
    DashColour,
    SpaceColour,
};
constexpr int SettingCount = 20;

// What a setting's control is.
enum class SettingKind { PresetList, NumberBox, ColourSwatch };

// One setting: its control, its initial value and rules, and its place in the store.
struct SettingRow {
    Setting setting;
    SettingKind kind;
    const char* control;    // the Settings window's control
    const char* caption;    // the control's caption (with its accelerator)
    int defaultValue;       // the initial value (a colour integer for a swatch)
    int maximum;            // the largest value a number box takes (the smallest is 1)
    int step;               // what a number box's arrows add or subtract
    bool showsHint;         // whether a number box shows "Default: n" on hover
    bool restoredByDefault; // whether its page's Default button restores it
    int storeLine;          // the store's line (1 to 3) that holds it
};

// Every setting, in the store's order.
extern const std::array<SettingRow, SettingCount> SettingsTable;

// The row of `setting`.
const SettingRow& RowOf(Setting setting);
