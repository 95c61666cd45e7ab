#pragma once

#include "platform/Colour.h"

class Picture;
class QScrollArea;
class TImage;

// The drawing cursor: the top-left pixel of the next bar on the code image.
extern int CursorX;
extern int CursorY;

// Where rows lie on the code image, in pixels.
struct RowLayout {
    int topIndent = 0;
    int leftIndent = 0;
    int lineHeight = 0;
    int rowSpace = 0;
};

// The widths a run reads at its start for its cursor advance and row wrap, in pixels.
struct RunWidths {
    int symbolSpace = 0;
    int dotWidth = 0;
    int dashWidth = 0;
    int dotDashSpace = 0;
};

// Start of a run: puts the cursor at the first row, makes `image` an empty copy of
// `chart`'s format and palette sized `width` × (2 × rowSpace + topIndent + lineHeight),
// and fills it with `canvas`.
void SetUpCodeImage(TImage& image, const Picture& chart, int width, const RowLayout& layout,
                    Colour canvas);

// After a character: moves the cursor by the symbol space and scrolls the view with
// it. Returns true when the row is full and the next character needs a new row.
bool AdvanceCursor(TImage& image, QScrollArea& scrollBox, const RunWidths& widths);

// Starts a new row below the current one: grows the picture, scrolls to its bottom and
// fills the new row and everything below it with `canvas`.
void WrapRow(TImage& image, QScrollArea& scrollBox, const RowLayout& layout, Colour canvas);
