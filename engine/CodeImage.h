#pragma once

#include "platform/Colour.h"

class Picture;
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

// The code image's geometry, in pixels.
// The picture's height while the row whose top is `rowTop` is the last: the row with a
// row space above and below it.
int CodeImageHeight(const RowLayout& layout, int rowTop);
// The top of the row below the one at `rowTop`.
int NextRowTop(const RowLayout& layout, int rowTop);
// Whether a picture `imageWidth` wide has no room after `cursorX` for the widest
// character: five of each element and gap.
bool RowIsFull(int imageWidth, int cursorX, const RunWidths& widths);
// The view's horizontal scroll position that keeps the cursor at `cursorX` in sight.
int FollowingScrollX(int cursorX);

// After a character: moves the cursor by the symbol space. Returns true when the row is
// full and the next character needs a new row; the caller scrolls the view to
// FollowingScrollX(CursorX).
bool AdvanceCursor(const TImage& image, const RunWidths& widths);

// Starts a new row below the current one: grows the picture and fills the new row and
// everything below it with `canvas`. The caller scrolls the view to the picture's bottom.
void WrapRow(TImage& image, const RowLayout& layout, Colour canvas);
