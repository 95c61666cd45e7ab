// The platform stand-ins: bitmap, spin edit, image control, exception text.
#include "files/ChartPalette.h"
#include "platform/Bitmap.h"
#include "platform/DialogService.h"
#include "platform/FrameworkError.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "support/OtherGraphic.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a paletted bitmap of the given size that starts out white, as the resizing test shows.
// The image reports 16 palette entries.
Bitmap ChartBitmap(int width, int height) {
    Bitmap bitmap(4, ChartPalette());
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    return bitmap;
}

// Each case paints one colour and reads back the palette entry it was stored as. Grey 100 is 28
// per channel from 128 but 100 from black, so it becomes 128. Grey 200 is 8 from 192 and 55 from
// white, so it becomes 192.
TEST(Bitmap, PalettedPixelsTakeTheNearestColourWithTiesToTheLowerIndex) {
    Bitmap bitmap = ChartBitmap(4, 4);
    struct Case {
        Colour painted;
        Colour stored;
    };
    const std::vector<Case> cases = {
        {White, White},
        {Blue, Blue},
        {RgbColour(250, 10, 10), RgbColour(255, 0, 0)},
        {RgbColour(100, 100, 100), RgbColour(128, 128, 128)},
        {RgbColour(200, 200, 200), RgbColour(192, 192, 192)},
        // Halfway between black (index 0) and navy 000080 (index 4): the lower index.
        {RgbColour(0, 0, 64), RgbColour(0, 0, 0)},
    };
    for (const Case& c : cases) {
        bitmap.SetPixel(1, 1, c.painted);
        EXPECT_EQ(bitmap.Pixel(1, 1), c.stored) << std::hex << c.painted;
    }
}

TEST(Bitmap, ResizingKeepsPixelsAndWhitensNewOnes) {
    Bitmap bitmap = ChartBitmap(10, 3);
    bitmap.FillRect(0, 0, 10, 3, Blue);
    // Grows in 196 steps of one row, so content lost or shifted by a single step would show up in
    // the checks below.
    for (int height = 4; height < 200; ++height)
        bitmap.SetHeight(height); // grows row by row, as row wraps do
    EXPECT_EQ(bitmap.Pixel(9, 2), Blue);
    EXPECT_EQ(bitmap.Pixel(9, 3), White);
    // Row 2 was blue before this cut. Finding it white after regrowing proves that the old pixels
    // are cleared and do not reappear.
    bitmap.SetHeight(2);
    bitmap.SetHeight(5);
    EXPECT_EQ(bitmap.Pixel(0, 1), Blue);
    EXPECT_EQ(bitmap.Pixel(0, 2), White) << "rows cut off and regrown are white";
    bitmap.SetWidth(12);
    EXPECT_EQ(bitmap.Pixel(9, 0), Blue);
    EXPECT_EQ(bitmap.Pixel(11, 0), White);
    EXPECT_EQ(bitmap.Image().size(), QSize(12, 5));
    EXPECT_EQ(bitmap.Image().colorCount(), 16);
}

TEST(Bitmap, PaintingOutsideIsClippedSilently) {
    Bitmap bitmap = ChartBitmap(5, 5);
    // The last two arguments are a width and a height. Here 3 + INT32_MAX does not fit in 32 bits,
    // so the clipping must not depend on that sum.
    bitmap.FillRect(3, 3, INT32_MAX, INT32_MAX, Blue);
    // Covers columns and rows -10 to -6, entirely outside. Pixel (0, 0) would turn blue if the 5s
    // were taken as a right and bottom edge.
    bitmap.FillRect(-10, -10, 5, 5, Blue);
    // A negative width paints nothing; it is not mirrored to the left, which would reach pixel (0,
    // 0).
    bitmap.FillRect(2, 0, -3, 5, Blue);
    EXPECT_EQ(bitmap.Pixel(4, 4), Blue);
    EXPECT_EQ(bitmap.Pixel(2, 2), White);
    EXPECT_EQ(bitmap.Pixel(0, 0), White);
}

TEST(TImage, OnlyABitmapCanBePaintedAndAskingForOneReplacesOtherKinds) {
    TImage image;
    image.SetAutoSize(true);
    image.SetGraphic(std::make_unique<OtherGraphic>());
    EXPECT_EQ(image.size(), QSize(8, 8));
    try {
        image.SetPixel(1, 1, Blue);
        ADD_FAILURE() << "no error";
    } catch (const FrameworkError& error) {
        EXPECT_STREQ(error.what(), "Can only modify an image if it contains a bitmap");
    }
    // Setting a bitmap height swaps the other graphic for a new bitmap. Only the height was given,
    // so the width stays 0 and the automatic size becomes 0 by 30.
    image.SetBitmapHeight(30);
    ASSERT_NE(image.GetPicture().AsBitmap(), nullptr);
    EXPECT_EQ(image.size(), QSize(0, 30));
    // The pixel lies outside a bitmap of width 0, so it is clipped without an error.
    EXPECT_NO_THROW(image.SetPixel(1, 1, Blue));
}

TEST(TCSpinEdit, SettingClampsAndRaisesChangeOnlyWhenTheTextChanges) {
    TCSpinEdit box(11000, 9999999, 100);
    QSignalSpy changes(&box, &TCSpinEdit::OnChange);
    struct Case {
        int set;
        QString shown;
        int changes;
    };
    // The cases share one box, so their order matters: -5 raises no change because the 0 before it
    // already left the text at "1".
    const std::vector<Case> cases = {
        {11000, "11000", 0}, {11100, "11100", 1},      {0, "1", 1},
        {-5, "1", 0},        {12345678, "9999999", 1}, {INT32_MAX, "9999999", 0},
    };
    for (const Case& c : cases) {
        changes.clear();
        box.SetValue(c.set);
        EXPECT_EQ(box.Text(), c.shown) << c.set;
        EXPECT_EQ(changes.count(), c.changes) << c.set;
    }
}

TEST(TCSpinEdit, ReadingParsesWithoutClampingAndResetsNonNumbers) {
    TCSpinEdit box(40, 9999999, 5);
    struct Case {
        QString typed;
        int read;
        QString after;
    };
    const std::vector<Case> cases = {
        {"0", 0, "0"}, {"-7", -7, "-7"}, {"99999999", 99999999, "99999999"},
        {"", 1, "1"},  {"12a", 1, "1"},  {"3000000000", 1, "1"},
    };
    for (const Case& c : cases) {
        box.SetText(c.typed);
        // Value must be read before Text, because reading it is what rewrites an unusable entry to
        // "1". 3000000000 counts as unusable since it exceeds the int range.
        EXPECT_EQ(box.Value(), c.read) << c.typed.toStdString();
        EXPECT_EQ(box.Text(), c.after) << c.typed.toStdString();
    }
}

TEST(TCSpinEdit, FocusLossClampsAndArrowsStep) {
    auto box = std::make_unique<TCSpinEdit>(3, 999, 1);
    const auto loseFocus = [&box] {
        // The event is sent straight to the box, so the test needs no visible or active window.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box.get(), &focusOut);
    };
    box->SetText("5000");
    loseFocus();
    EXPECT_EQ(box->Text(), "999");
    box->SetText("");
    loseFocus();
    EXPECT_EQ(box->Text(), "1");

    box->SetValue(10);
    QTest::keyClick(box.get(), Qt::Key_Up);
    EXPECT_EQ(box->Value(), 11);
    // 11 - 20 is -9, which is clamped to the minimum of 1.
    box->stepBy(-20);
    EXPECT_EQ(box->Value(), 1);
    box->setReadOnly(true);
    QTest::keyClick(box.get(), Qt::Key_Up);
    EXPECT_EQ(box->Value(), 1) << "read-only boxes only beep";
}

TEST(DialogService, ExceptionTextAddsAFullStopAfterLettersAndDigits) {
    EXPECT_EQ(ExceptionText("Bitmap image is not valid"), "Bitmap image is not valid.");
    EXPECT_EQ(ExceptionText("Error 42"), "Error 42.");
    EXPECT_EQ(ExceptionText("Done."), "Done.");
    // The last character decides: a closing bracket gets no full stop, nor does an empty text.
    EXPECT_EQ(ExceptionText("Unknown picture file extension (.xyz)"),
              "Unknown picture file extension (.xyz)");
    EXPECT_EQ(ExceptionText(""), "");
}

} // namespace
