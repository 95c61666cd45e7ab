#pragma once

#include "Colour.h"

#include <QString>

class QLabel;
class QWidget;

// What a screen reader calls a control captioned `caption`: the caption without its
// accelerator marks ("&&" stays a single "&") and without a trailing colon.
QString AccessibleNameOf(const QString& caption);

// Ties `label` to `control`: the label's accelerator focuses the control, the control
// is labelled by the label, and its accessible name is the label's caption.
void TieLabel(QLabel& label, QWidget& control);

// A colour as a screen reader reads it: "red 0, green 0, blue 255".
QString AccessibleColourText(Colour colour);
