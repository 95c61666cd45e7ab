/*
 * Stores setting changes, announcing each new value, and copies groups of settings into plain
 * structs that later changes do not touch.
 */
#include "SettingsModel.h"

void SettingsModel::Set(Setting setting, int value) {
    // An equal value ends here, so a control that shows a value and reports it back starts no
    // endless exchange of signals.
    if (values_[setting] == value)
        return;
    values_[setting] = value;
    emit Changed(setting);
}

RunWidths SettingsModel::Widths() const {
    RunWidths widths;
    widths.symbolSpace = Value(Setting::SymbolSpace);
    widths.dotWidth = Value(Setting::DotWidth);
    widths.dashWidth = Value(Setting::DashWidth);
    widths.dotDashSpace = Value(Setting::DotDashSpace);
    return widths;
}

RowLayout SettingsModel::Layout() const {
    RowLayout layout;
    layout.topIndent = Value(Setting::TopIndent);
    layout.leftIndent = Value(Setting::LeftIndent);
    layout.lineHeight = Value(Setting::LineHeight);
    layout.rowSpace = Value(Setting::RowSpace);
    return layout;
}
