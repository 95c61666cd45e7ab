#include "CodeImage.h"

#include "platform/TImage.h"

#include <QScrollArea>
#include <QScrollBar>

int CursorX = 0;
int CursorY = 0;

namespace {

// The picture's height for the row at CursorY: one row with a row space above and below.
int CodeImageHeight(const RowLayout& layout) {
    return 2 * layout.rowSpace + CursorY + layout.lineHeight;
}

} // namespace

void SetUpCodeImage(TImage& image, const Picture& chart, int width, const RowLayout& layout,
                    Colour canvas) {
    CursorX = layout.leftIndent;
    CursorY = layout.topIndent;
    image.SetAutoSize(true);
    image.SetPicture(chart);
    image.SetBitmapHeight(0);
    image.SetBitmapWidth(0);
    image.SetBitmapHeight(CodeImageHeight(layout));
    image.SetBitmapWidth(width);
    FillImage(0, 0, canvas, image);
}

bool AdvanceCursor(TImage& image, QScrollArea& scrollBox, const RunWidths& widths) {
    CursorX += widths.symbolSpace;
    scrollBox.horizontalScrollBar()->setValue(CursorX - 500);
    // Room for the widest character: five of each element and gap.
    const long long margin = 5LL * (static_cast<long long>(widths.symbolSpace) + widths.dotWidth +
                                    widths.dashWidth + widths.dotDashSpace);
    return image.width() - margin < CursorX;
}

void WrapRow(TImage& image, QScrollArea& scrollBox, const RowLayout& layout, Colour canvas) {
    CursorY += layout.rowSpace + layout.lineHeight;
    CursorX = layout.leftIndent;
    image.SetBitmapHeight(CodeImageHeight(layout));
    scrollBox.verticalScrollBar()->setValue(image.height());
    FillImage(0, CursorY, canvas, image);
}
