/*
 * Lays out rows of code on an image that grows downwards, sharing one cursor between calls.
 * SetUpCodeImage must come first, as it places the cursor; AdvanceCursor then only reports a full
 * row, and WrapRow starts the next.
 */
#include "CodeImage.h"

#include "platform/TImage.h"

int CursorX = 0;
int CursorY = 0;

int CodeImageHeight(const RowLayout& layout, int rowTop) {
    return 2 * layout.rowSpace + rowTop + layout.lineHeight;
}

int NextRowTop(const RowLayout& layout, int rowTop) {
    return rowTop + layout.rowSpace + layout.lineHeight;
}

bool RowIsFull(int imageWidth, int cursorX, const RunWidths& widths) {
    // Summed as long long so large widths cannot overflow int. Widths 10, 5, 15 and 5 give 175, so
    // an 800-wide row is full once the cursor passes 625.
    const long long margin = 5LL * (static_cast<long long>(widths.symbolSpace) + widths.dotWidth +
                                    widths.dashWidth + widths.dotDashSpace);
    return imageWidth - margin < cursorX;
}

int FollowingScrollX(int cursorX) {
    return cursorX - 500;
}

void SetUpCodeImage(TImage& image, const Picture& chart, int width, const RowLayout& layout,
                    Colour canvas) {
    CursorX = layout.leftIndent;
    CursorY = layout.topIndent;
    image.SetAutoSize(true);
    image.SetPicture(chart);
    image.SetBitmapHeight(0);
    image.SetBitmapWidth(0);
    image.SetBitmapHeight(CodeImageHeight(layout, CursorY));
    image.SetBitmapWidth(width);
    FillImage(0, 0, canvas, image);
}

bool AdvanceCursor(const TImage& image, const RunWidths& widths) {
    CursorX += widths.symbolSpace;
    return RowIsFull(image.width(), CursorX, widths);
}

void WrapRow(TImage& image, const RowLayout& layout, Colour canvas) {
    CursorY = NextRowTop(layout, CursorY);
    CursorX = layout.leftIndent;
    // Uses the CursorY just moved, and grows the bitmap before the fill so the new row exists to
    // be painted.
    image.SetBitmapHeight(CodeImageHeight(layout, CursorY));
    FillImage(0, CursorY, canvas, image);
}
