// Text and picture files: loading every kind, saving in each kind, failures, and
// pictures loaded during a run.
#include "support/AppFixture.h"
#include "support/EncodedImage.h"
#include "support/FilePermissions.h"
#include "support/MetafileBuilder.h"

#include "app/TMainForm.h"
#include "app/TextSaves.h"
#include "engine/CodeImage.h"
#include "engine/InputText.h"
#include "files/ChartPalette.h"
#include "files/PictureFiles.h"
#include "files/TextFiles.h"
#include "platform/FrameworkError.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <jerror.h>
#include <jpeglib.h>

namespace {

using namespace std::chrono_literals;
using Bytes = QByteArray;

// A BMP file with a 40-byte information header. `pixels` is the stored pixel data as is.
Bytes Bmp(int bits, int width, int height, const std::vector<QRgb>& palette, const Bytes& pixels,
          std::uint32_t compression = 0) {
    // Builds the file in little-endian field order: a 14-byte file header, the 40-byte information
    // header, the palette, then the pixels. Nothing is checked or padded here, so a caller can
    // hand in pixel data that contradicts the size, as the truncated bitmap case does.
    Bytes out = "BM";
    // The pixel data starts right after the palette, at four bytes an entry: two colours give 14 +
    // 40 + 8 = 62.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size() * 4);
    Put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored from the top down. The cast keeps its two's complement
    // bits, so -2 is written as 0xFFFFFFFE.
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    Put32(out, compression);
    Put32(out, static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, static_cast<std::uint32_t>(palette.size()));
    Put32(out, 0);
    // Palette entries are stored as blue, green, red and a zero byte, the reverse of the order in
    // which qRgb takes them.
    for (QRgb c : palette) {
        out.append(static_cast<char>(qBlue(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qRed(c)));
        out.append('\0');
    }
    return out + pixels;
}

// Takes ints so that values above 127 can stand in a braced list without a narrowing error. Each
// one is cut down to its low byte.
Bytes Raw(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

// The sides differ, so a loader that swapped width and height would fail the size checks. The
// single red pixel at the top left makes a flipped picture show as well.
QImage TwoColourImage() {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    return image;
}

class FileTest : public AppFixture {
  protected:
    // Runs the action and turns its outcome into a text that can be compared. Only FrameworkError
    // is caught; another exception type passes through and fails the test. The fixed text for
    // success keeps a missing error distinct from an error with an empty message.
    static QString ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const FrameworkError& error) {
            return QString::fromStdString(error.what());
        }
        return "(no error)";
    }
};

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb WhiteRgb = qRgb(255, 255, 255);

// Covers each pixel depth and storage form with a 2 × 2 picture. Only the top left and bottom
// right pixels are compared, which lie in different rows and columns, so a wrong row order or a
// wrong bit order shows.
TEST_F(FileTest, EveryBitmapFormLoads) {
    struct Case {
        const char* name;
        Bytes file;
        QSize size;
        Colour topLeft;
        Colour bottomRight;
    };
    // The first case worked through: 0x40 is binary 01 in its top two bits, so the bottom row is
    // red, green; 0x80 is 10, so the top row is green, red. In the 16-bit case a colour has five
    // bits, and the full value 31 is expected as 31 × 8 = 248, not 255.
    const std::vector<Case> cases = {
        // 2 × 2, rows bottom-up, each padded to 4 bytes.
        {"1 bit",
         Bmp(1, 2, 2, {Red, Green}, Raw({0x40, 0, 0, 0, 0x80, 0, 0, 0})),
         {2, 2},
         RgbColour(0, 255, 0),
         RgbColour(0, 255, 0)},
        {"4 bits",
         Bmp(4, 2, 2, {Red, Green, WhiteRgb}, Raw({0x21, 0, 0, 0, 0x02, 0, 0, 0})),
         {2, 2},
         RgbColour(255, 0, 0),
         RgbColour(0, 255, 0)},
        {"8 bits",
         Bmp(8, 2, 2, {Red, Green}, Raw({0, 1, 0, 0, 1, 0, 0, 0})),
         {2, 2},
         RgbColour(0, 255, 0),
         RgbColour(0, 255, 0)},
        {"8 bits top-down",
         Bmp(8, 2, -2, {Red, Green}, Raw({1, 0, 0, 0, 0, 1, 0, 0})),
         {2, 2},
         RgbColour(0, 255, 0),
         RgbColour(0, 255, 0)},
        {"16 bits",
         Bmp(16, 2, 2, {}, Raw({0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F})),
         {2, 2},
         RgbColour(0, 0, 248),
         RgbColour(0, 248, 0)},
        {"24 bits",
         Bmp(24, 2, 2, {}, Raw({0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0})),
         {2, 2},
         RgbColour(0, 0, 255),
         RgbColour(0, 255, 0)},
        {"32 bits",
         Bmp(32, 2, 2, {}, Raw({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0})),
         {2, 2},
         RgbColour(0, 0, 255),
         RgbColour(0, 255, 0)},
        // Run-length encoded: two pixels of one index per row, end of line, end of bitmap.
        {"RLE8",
         Bmp(8, 2, 2, {Red, Green}, Raw({2, 0, 0, 0, 2, 1, 0, 1}), 1),
         {2, 2},
         RgbColour(0, 255, 0),
         RgbColour(255, 0, 0)},
        {"RLE4",
         Bmp(4, 2, 2, {Red, Green}, Raw({2, 0x00, 0, 0, 2, 0x11, 0, 1}), 2),
         {2, 2},
         RgbColour(0, 255, 0),
         RgbColour(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the lambda so that the picture outlives the call that loads it.
        std::unique_ptr<Graphic> graphic;
        const QString error =
            ErrorOf([&] { graphic = LoadPictureFile(Write("picture.bmp", c.file)); });
        // An assertion, not an expectation: after a failed load the pointer is null and the checks
        // below would dereference it.
        ASSERT_EQ(error, "(no error)");
        auto* bitmap = dynamic_cast<Bitmap*>(graphic.get());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(QSize(bitmap->Width(), bitmap->Height()), c.size);
        EXPECT_EQ(bitmap->Pixel(0, 0), c.topLeft);
        EXPECT_EQ(bitmap->Pixel(1, 1), c.bottomRight);
    }
}

TEST_F(FileTest, OtherKindsLoadAndBrokenFilesFailWithTheirTexts) {
    const Bytes jpeg = Encoded(TwoColourImage(), "JPEG");
    const Bytes icon = Encoded(TwoColourImage(), "ICO");
    const Bytes png = Encoded(TwoColourImage(), "PNG");
    // Qt writes no GIF: one white pixel, by hand.
    const Bytes gif =
        Raw({'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0,   0,
             0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1,    0,    0x3B});
    // Carries no picture format's signature, so every loader given it has to refuse it with its
    // own message.
    const Bytes garbage = "this is not a picture at all";
    struct Case {
        const char* name;
        QString file;
        QString error; // empty: loads
        // A default QSize is invalid. Such a case, here the two metafiles, is only checked for
        // having some width and height.
        QSize size = {};
    };
    // Write runs while the table is built, so all the files exist before the first load; the
    // missing file is just a path. The JPEG messages carry libjpeg's own error numbers, taken from
    // its header so that the test follows the library it is built with.
    const std::vector<Case> cases = {
        {"jpg", Write("a.jpg", jpeg), "", {8, 4}},
        {"jpeg, upper case", Write("a.JPEG", jpeg), "", {8, 4}},
        {"ico", Write("a.ico", icon), "", {8, 4}},
        {"bmp, upper case", Write("a.BMP", Bmp(8, 1, 1, {Red}, Raw({0, 0, 0, 0}))), "", {1, 1}},
        {"broken bmp", Write("b.bmp", garbage), "Bitmap image is not valid"},
        {"truncated bmp", Write("t.bmp", Bmp(24, 100, 100, {}, Raw({1, 2, 3}))),
         "Bitmap image is not valid"},
        {"broken jpg", Write("b.jpg", garbage), QStringLiteral("JPEG error #%1").arg(JERR_NO_SOI)},
        {"empty jpg", Write("e.jpg", {}), QStringLiteral("JPEG error #%1").arg(JERR_INPUT_EMPTY)},
        {"broken ico", Write("b.ico", garbage), "Icon image is not valid"},
        {"emf", Write("a.emf", Emf(120, 80)), ""},
        {"wmf, upper case", Write("a.WMF", Wmf(100, 50)), ""},
        {"broken emf", Write("b.emf", garbage), "Metafile is not valid"},
        {"broken wmf", Write("b.wmf", garbage), "Metafile is not valid"},
        {"png", Write("a.png", png), "", {8, 4}},
        {"gif, upper case", Write("a.GIF", gif), "", {1, 1}},
        {"png under a .bmp name", Write("png.bmp", png), "", {8, 4}},
        {"broken png", Write("b.png", garbage), "PNG image is not valid"},
        {"truncated png", Write("t.png", png.left(png.size() / 2)), "PNG image is not valid"},
        {"broken gif", Write("b.gif", garbage), "GIF image is not valid"},
        {"unknown extension", Write("a.tif", jpeg), "Unknown picture file extension (.tif)"},
        {"no extension", Write("noext", jpeg), "Unknown picture file extension (.)"},
        {"missing file", folder.path() + "/missing.bmp",
         "Cannot open file " + folder.path() + "/missing.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Graphic> graphic;
        // The loaded picture is kept for the size checks; when loading throws, the assignment
        // never happens and it stays null.
        const QString error = ErrorOf([&] { graphic = LoadPictureFile(c.file); });
        if (c.error.isEmpty()) {
            ASSERT_EQ(error, "(no error)");
            if (c.size.isValid()) {
                EXPECT_EQ(QSize(graphic->Width(), graphic->Height()), c.size);
            } else {
                EXPECT_GT(graphic->Width(), 0);
                EXPECT_GT(graphic->Height(), 0);
            }
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST_F(FileTest, MetafileHeadersPointingOutsideTheFileAreRejected) {
    // The converters trust these numbers and read past the file when they lie.
    Bytes description = Emf(40, 40);
    // The bytes are little-endian, a count and then an offset. EMF descriptions use two-byte
    // characters, so 255 of them from offset 80 would end at 80 + 510 = 590.
    description.replace(60, 8, Raw({0xFF, 0x00, 0x00, 0x00, 80, 0, 0, 0})); // 255 characters at 80
    Bytes offsetWithoutLength = Emf(40, 40);
    // Changes the offset alone and leaves the count as the builder wrote it, so the offset has to
    // be checked even when there is nothing to read there.
    offsetWithoutLength.replace(64, 4, Raw({0x80, 0, 0, 0})); // a description at 128, of no length
    Bytes recordSize = Emf(40, 40);
    recordSize.replace(92, 4, Raw({0x00, 0x10, 0x00, 0x00})); // the rectangle claims 4096 bytes
    Bytes maxRecord = Wmf(40, 40);
    // The placeable header takes 22 bytes, and the largest record size sits 12 bytes into the
    // standard header behind it. It counts 16-bit words, so 0x7FFFFFFF means about 4 GB.
    maxRecord.replace(22 + 12, 4, Raw({0xFF, 0xFF, 0xFF, 0x7F})); // the largest record: 4 GB
    // The first pair is spelt out in full because the type of the braced list is deduced from its
    // elements; the other entries then convert to it.
    for (const auto& [name, file] : {std::pair<QString, Bytes>{"description.emf", description},
                                     {"offset.emf", offsetWithoutLength},
                                     {"record.emf", recordSize},
                                     {"maxrecord.wmf", maxRecord}}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Write(name, file);
        EXPECT_EQ(ErrorOf([&] { LoadPictureFile(path); }), "Metafile is not valid");
    }
}

// Compares the whole encoding byte for byte with a file put together by hand, so a change in a
// header field, the palette order or the row padding fails here even if readers would still accept
// the result.
TEST_F(FileTest, TheCodeImageSavesAsAByteExactFourBitBmp) {
    Bitmap bitmap(4, ChartPalette());
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    bitmap.FillRect(0, 0, 3, 2, White);
    bitmap.SetPixel(0, 0, Blue);                 // index 12
    bitmap.SetPixel(2, 1, RgbColour(255, 0, 0)); // index 9
    Bytes expected = "BM";
    // The palette takes 16 × 4 = 64 bytes. A row of three 4-bit pixels needs 12 bits, so two
    // bytes, padded to four; two rows make 8. The file is 126 bytes long.
    Put32(expected, 14 + 40 + 64 + 8);
    Put32(expected, 0);
    Put32(expected, 14 + 40 + 64);
    for (std::uint32_t v : {40u, 3u, 2u})
        Put32(expected, v);
    Put16(expected, 1);
    Put16(expected, 4);
    // In order: no compression, 8 bytes of pixel data, the resolution in both directions, 16
    // palette entries, and 0 for the count of important colours.
    for (std::uint32_t v : {0u, 8u, 3780u, 3780u, 16u, 0u})
        Put32(expected, v);
    for (QRgb c : ChartPalette())
        expected += Raw({qBlue(c), qGreen(c), qRed(c), 0});
    // The left pixel goes into the high half of each byte. White is index 15, so white, white, red
    // is F, F, 9 and an unused half byte of 0. The bottom row comes first because the height is
    // positive.
    expected += Raw({0xFF, 0x90, 0, 0}); // bottom row: white, white, red
    expected += Raw({0xCF, 0xF0, 0, 0}); // top row: blue, white, white
    EXPECT_EQ(bitmap.Encode(), expected);

    // Qt's reader reads it back as it was.
    const QImage read = QImage::fromData(expected, "BMP");
    // An independent reader confirms that the hand-made bytes mean what they are supposed to mean;
    // the comparison above alone would accept the same mistake made on both sides.
    EXPECT_EQ(read.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(read.pixel(2, 1), qRgb(255, 0, 0));
}

TEST_F(FileTest, SaveImageWritesEachKindAsItself) {
    // Before any run and without a picture: nothing is written, nothing shown.
    dialogs.files = {folder.path() + "/none.bmp"};
    MainForm->SaveImageBtn->click();
    EXPECT_FALSE(QFile::exists(folder.path() + "/none.bmp"));
    EXPECT_TRUE(dialogs.boxes.empty());

    const Bytes jpeg = Encoded(TwoColourImage(), "JPEG");
    // The scripted dialogs hand out these names in order: the first answers the load, the second
    // the save.
    dialogs.files = {Write("photo.jpg", jpeg), folder.path() + "/saved.bmp"};
    MainForm->LoadImageBtn->click();
    MainForm->SaveImageBtn->click();
    QFile saved(folder.path() + "/saved.bmp");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Equal bytes show that the loaded file is written back as it came, not decoded and compressed
    // again, which would lose quality.
    EXPECT_EQ(saved.readAll(), jpeg) << "a JPEG stays JPEG under a .bmp name";
    // A successful save leaves auto-size off; the test of failing saves relies on this to tell how
    // far a save got.
    EXPECT_FALSE(MainForm->Image1->AutoSize());
    dialogs.files = {folder.path() + "/photo.png"};
    MainForm->SaveImageBtn->click();
    const QImage asPng(folder.path() + "/photo.png", "PNG");
    EXPECT_EQ(asPng.size(), QSize(8, 4)) << "a .png name gets the picture's pixels as PNG";
    // The expected pixel comes from decoding the JPEG, not from the source image, because JPEG is
    // lossy and may have shifted the colours already.
    EXPECT_EQ(asPng.pixel(7, 3), QImage::fromData(jpeg, "JPEG").pixel(7, 3));

    MainForm->RichEdit1->setPlainText("e");
    MainForm->GoBtnClick();
    // Runs the scripted clock until nothing is pending, so the picture is finished before it is
    // saved.
    clock.RunUntilIdle();
    dialogs.files = {folder.path() + "/code.bmp"};
    MainForm->SaveImageBtn->click();
    std::unique_ptr<Graphic> code = LoadPictureFile(folder.path() + "/code.bmp");
    EXPECT_EQ(QSize(code->Width(), code->Height()), QSize(589, 27));
    // The reference cast throws if the file did not load as a bitmap. The depth shows that the
    // code image is stored with its four bits rather than widened.
    EXPECT_EQ(dynamic_cast<Bitmap&>(*code).BitsPerPixel(), 4);
    EXPECT_EQ(dynamic_cast<Bitmap&>(*code).Pixel(5, 5), Blue);
}

TEST_F(FileTest, TheCodeImageRoundTripsThroughPngWithItsColourTable) {
    MainForm->RichEdit1->setPlainText("e t");
    MainForm->GoBtnClick();
    // Refers to the bitmap that Image1 holds now. The checks after the load below use the image
    // read from disk instead, since that load puts another picture in its place.
    const Bitmap& code = *MainForm->Image1->GetPicture().AsBitmap();
    // The same name twice, once for the save and once for the load. The upper-case extension must
    // still choose PNG.
    dialogs.files = {folder.path() + "/code.PNG", folder.path() + "/code.PNG"};
    MainForm->SaveImageBtn->click();
    QFile saved(folder.path() + "/code.PNG");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\x89PNG")) << "PNG data, not the bitmap's BMP";

    const QImage read(folder.path() + "/code.PNG");
    ASSERT_EQ(read.size(), QSize(code.Width(), code.Height()));
    EXPECT_EQ(read.format(), QImage::Format_Indexed8) << "the colour table is kept";
    EXPECT_EQ(read.colorTable(), ChartPalette());
    // QImage's comparison looks at the content in its format, so the code image is first brought
    // to the same indexed format and palette.
    EXPECT_EQ(read, code.Image().convertToFormat(QImage::Format_Indexed8, ChartPalette()))
        << "every pixel as it was";

    MainForm->LoadImageBtn->click();
    const Graphic& loaded = *MainForm->Image1->GetPicture().GetGraphic();
    ASSERT_EQ(QSize(loaded.Width(), loaded.Height()), read.size());
    // Starts with undefined pixels, so the comparison at the end only holds if Draw covers the
    // whole rectangle.
    QImage drawn(read.size(), QImage::Format_RGB32);
    QPainter painter(&drawn);
    loaded.Draw(painter, drawn.rect());
    // Painting has to be finished before the image is compared.
    painter.end();
    EXPECT_EQ(drawn, read.convertToFormat(QImage::Format_RGB32));
}

TEST_F(FileTest, ALoadedPictureLargerThanTheViewScrollsToItsFarCorner) {
    QImage large(900, 500, QImage::Format_RGB32);
    large.fill(Qt::white);
    dialogs.files = {Write("large.png", Encoded(large, "PNG"))};
    // The window is shown first because the scroll box has no dependable viewport size until it is
    // laid out.
    MainForm->show();
    MainForm->LoadImageBtn->click();
    QScrollArea& box = *MainForm->ScrollBox1;
    // Lets the pending layout events run; the scroll bar ranges are only up to date afterwards.
    QCoreApplication::processEvents();
    const QSize view = box.viewport()->size();
    // A scroll bar's maximum is the part of the picture that does not fit, so maximum plus view
    // gives the full extent. With a view 600 wide, for example, the maximum is 300.
    EXPECT_EQ(box.horizontalScrollBar()->maximum() + view.width(), 900);
    EXPECT_EQ(box.verticalScrollBar()->maximum() + view.height(), 500);
    box.horizontalScrollBar()->setValue(box.horizontalScrollBar()->maximum());
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    // The last pixel of a 900 × 500 picture is (899, 499). Mapped to the viewport after scrolling
    // to both ends, it must lie inside the visible area.
    EXPECT_TRUE(
        box.viewport()->rect().contains(MainForm->Image1->mapTo(box.viewport(), QPoint(899, 499))))
        << "the far corner comes into view";
}

TEST_F(FileTest, FailuresKeepTheOldPictureAndTheOldFile) {
    dialogs.files = {Write("good.bmp", Bmp(8, 1, 1, {Red}, Raw({0, 0, 0, 0}))),
                     Write("bad.bmp", "junk")};
    MainForm->LoadImageBtn->click();
    const Graphic* good = MainForm->Image1->GetPicture().GetGraphic();
    ASSERT_NE(good, nullptr);
    MainForm->LoadImageBtn->click();
    // Compares pointers: the failed load must leave the very same object in place, not an equal
    // copy.
    EXPECT_EQ(MainForm->Image1->GetPicture().GetGraphic(), good);
    // The message box text ends in a full stop that the exception's own text lacks.
    EXPECT_EQ(dialogs.boxes.back().text, "Bitmap image is not valid.");

    const QString old = Write("old.bmp", "old content");
    // Takes away the right to create files in the folder, while the old file itself keeps its
    // permissions. The expected failure therefore depends on the save having to create a file
    // there.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    dialogs.files = {old};
    {
        // Held in a block of its own so that it ends before the folder's permissions are put back
        // and the results are read.
        ObeyFilePermissions obey;
        if (!obey.Active())
            GTEST_SKIP() << "permission bits cannot be made to bind here";
        MainForm->SaveImageBtn->click();
    }
    // Without write permission, nothing in this folder could be created or removed later on.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old content");
    EXPECT_EQ(dialogs.boxes.back().text, "Cannot create file " + old + ".");
    EXPECT_TRUE(MainForm->Image1->AutoSize())
        << "a failed save ends before auto-size is switched off";
}

TEST_F(FileTest, CancellingADialogChangesNothing) {
    MainForm->RichEdit1->setPlainText("keep");
    // One empty answer for each of the four commands below; each stands for a dialog the user
    // cancelled.
    dialogs.files = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    MainForm->LoadTextBtn->click();
    WaitForTextLoad();
    MainForm->SaveTextBtn->click();
    MainForm->LoadImageBtn->click();
    MainForm->SaveImageBtn->click();
    // All four dialogs must have opened, Save Image's too although there is no picture yet.
    // Otherwise the checks below would pass without a cancellation having been tried.
    EXPECT_EQ(dialogs.fileDialogs.size(), 4u);
    EXPECT_EQ(MainForm->RichEdit1->toPlainText(), "keep");
    EXPECT_EQ(MainForm->Image1->GetPicture().GetGraphic(), nullptr);
    EXPECT_FALSE(MainForm->Image1->AutoSize());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FileTest, TextFilesRoundTripWithCrLfAndReadWindows1252) {
    MainForm->RichEdit1->setPlainText(QString::fromUtf8("first line\nsecond \xC3\xA9\n"));
    dialogs.files = {folder.path() + "/text.txt", folder.path() + "/text.txt"};
    MainForm->SaveTextBtn->click();
    WaitForTextSaves();
    QFile saved(folder.path() + "/text.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Line feeds become CR LF, the accented letter stays two UTF-8 bytes, and no byte order mark
    // is put in front.
    EXPECT_EQ(saved.readAll(), "first line\r\nsecond \xC3\xA9\r\n");
    // Empties the box so that the text compared below can only come from the file.
    MainForm->RichEdit1->clear();
    MainForm->LoadTextBtn->click();
    WaitForTextLoad();
    EXPECT_EQ(MainForm->RichEdit1->toPlainText(),
              QString::fromUtf8("first line\nsecond \xC3\xA9\n"));

    struct Case {
        const char* name;
        Bytes bytes;
        QString text;
    };
    // In the second case 0xE9 is followed by a space, which is not valid UTF-8, so the bytes are
    // read as Windows-1252: 0x80 is the euro sign and 0x96 the en dash.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"Windows-1252", "caf\xE9 \x80 \x96",
         QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93")},
        {"lone CR", "a\rb", "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.files = {Write("in.txt", c.bytes)};
        MainForm->LoadTextBtn->click();
        WaitForTextLoad();
        EXPECT_EQ(MainForm->RichEdit1->toPlainText(), c.text);
    }
    // The box holds three characters after the last case, but the length counts a line break as
    // two.
    EXPECT_EQ(MainForm->StatusBar1->PanelText(2), "Length: 4 letters") << "a, CR LF, b";

    MainForm->RichEdit1->clear();
    dialogs.files = {folder.path() + "/empty.txt"};
    MainForm->SaveTextBtn->click();
    WaitForTextSaves();
    EXPECT_EQ(QFileInfo(folder.path() + "/empty.txt").size(), 0);
}

TEST_F(FileTest, AMissingTextFileIsReportedAndTheBoxKeepsItsText) {
    MainForm->RichEdit1->setPlainText("keep");
    // The two names end differently on purpose: the message gets a full stop after the digit but
    // none after the closing bracket.
    dialogs.files = {folder.path() + "/missing1", folder.path() + "/missing.txt)"};
    MainForm->LoadTextBtn->click();
    WaitForTextLoad();
    MainForm->LoadTextBtn->click();
    WaitForTextLoad();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "Cannot open file " + folder.path() + "/missing1.");
    EXPECT_EQ(dialogs.boxes[1].text, "Cannot open file " + folder.path() + "/missing.txt)");
    EXPECT_EQ(MainForm->RichEdit1->toPlainText(), "keep");
}

// Fixes both sides of the limit: a run of 1001 letters switches to wrapping anywhere, one of 1000
// does not. The wrapping cases come first, so the later ones also show that the mode is set back
// by the next load.
TEST_F(FileTest, TextWithoutBreakOpportunitiesWrapsAnywhere) {
    // Wrapping a long run at word boundaries took the box 20 s for 1 MB of NUL bytes.
    struct Case {
        const char* name;
        Bytes bytes;
        QTextOption::WrapMode wrap;
    };
    const std::vector<Case> cases = {
        {"NUL bytes", Bytes(2000, '\0'), QTextOption::WrapAnywhere},
        {"one long word", Bytes(1001, 'x'), QTextOption::WrapAnywhere},
        {"prose", Bytes("a few words of prose\r\n").repeated(200),
         QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"a word of a thousand letters", Bytes(1000, 'x') + " x",
         QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const Case& c : cases) {
        dialogs.files = {Write("in.txt", c.bytes)};
        MainForm->LoadTextBtn->click();
        WaitForTextLoad();
        EXPECT_EQ(MainForm->RichEdit1->wordWrapMode(), c.wrap) << c.name;
        EXPECT_EQ(MainForm->RichEdit1->toPlainText(), DecodeText(c.bytes)) << c.name;
    }
}

// About two million characters: many slices, with no-break spaces (which the box gives
// back as spaces), characters outside the basic plane and CR LF line breaks.
Bytes LargeText() {
    // A line is 24 UTF-16 units, with the character outside the basic plane counting two and CR LF
    // two, so 80000 lines make 1,920,000.
    return Bytes("caf\xC3\xA9\xC2\xA0\xF0\x9F\x98\x80 and some words\r\n").repeated(80000);
}

TEST_F(FileTest, ALargeTextGoesInWhileTheWindowRuns) {
    const Bytes bytes = LargeText();
    // The expected text goes through the same change of no-break spaces that the box makes; a
    // plain decoding would never match.
    const QString text = BoxPlainText(DecodeText(bytes));
    QPlainTextEdit& box = *MainForm->RichEdit1;
    box.setPlainText("keep");
    dialogs.files = {Write("large.txt", bytes)};
    MainForm->LoadTextBtn->click();
    // No events have run since the click, so this also shows that the command returns with the
    // load still pending.
    EXPECT_TRUE(MainForm->LoadingText());
    EXPECT_EQ(box.toPlainText(), "keep") << "the old text stays until the file is read";
    // The box turns read-only once text starts to go in. The second condition ends the wait as
    // well if the load is already over, so the next line then fails at once instead of a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.isReadOnly() || !MainForm->LoadingText(); }));
    EXPECT_TRUE(MainForm->LoadingText()) << "the text goes in over several window events";
    WaitForTextLoad();
    EXPECT_EQ(box.toPlainText(), text);
    EXPECT_FALSE(box.isReadOnly());
    // The slices must not be left behind as steps that the user could undo one by one.
    EXPECT_FALSE(box.document()->isUndoAvailable());
    EXPECT_EQ(MainForm->StatusBar1->PanelText(2),
              QStringLiteral("Length: %1 letters").arg(InputTextOf(text).size()));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Interrupts a load while slices are still going in. Clearing drops the rest of the text, while
// saving first brings the whole text into the box and then writes it. Either way the load is over
// when the command returns.
TEST_F(FileTest, ALoadUnderWayEndsWithTheCommandThatNeedsTheBox) {
    struct Case {
        const char* name;
        std::function<void()> command;
        QString box; // what the input box holds afterwards
        Bytes saved; // what Save Input Text wrote, if it ran
        QString finalLength;
    };
    const Bytes bytes = LargeText();
    const QString text = BoxPlainText(DecodeText(bytes));
    const QString saved = folder.filePath("saved.txt");
    const std::vector<Case> cases = {
        {"Clear Text Boxes", [] { MainForm->ClearTextBtn->click(); }, "", {}, "Length: 0 letters"},
        {"Save Input Text",
         [&] {
             dialogs.files = {saved};
             MainForm->SaveTextBtn->click();
             WaitForTextSaves();
         },
         text, text.toUtf8().replace("\n", "\r\n"),
         QStringLiteral("Length: %1 letters").arg(InputTextOf(text).size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of an earlier case so that it cannot be mistaken for this one's result.
        QFile::remove(saved);
        MainForm->RichEdit1->setPlainText("keep");
        dialogs.files = {Write("large.txt", bytes)};
        MainForm->LoadTextBtn->click();
        // Waits for the stage where text is going into the box, past the reading of the file,
        // because the commands must meet a half-filled box.
        ASSERT_TRUE(QTest::qWaitFor([] { return MainForm->RichEdit1->isReadOnly(); }));
        c.command();
        EXPECT_FALSE(MainForm->LoadingText());
        // Gives a slice left in the event queue time to arrive; it would then show in the next
        // check.
        QTest::qWait(50);
        EXPECT_EQ(MainForm->RichEdit1->toPlainText(), c.box) << "nothing goes in afterwards";
        EXPECT_FALSE(MainForm->RichEdit1->isReadOnly());
        EXPECT_EQ(MainForm->StatusBar1->PanelText(2), c.finalLength);
        if (!c.saved.isEmpty()) {
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.saved);
        }
    }
}

TEST_F(FileTest, ASaveChosenWhileTheFileIsReadWritesTheBoxAsTheLoadLeavesIt) {
    struct Case {
        const char* name;
        bool fileThere;
        std::function<void()> after; // what follows Save in the same event
        Bytes saved;
        std::vector<ScriptedDialogs::Box> boxes;
    };
    const Bytes bytes = LargeText();
    // The saved form of the text: as the box gives it back, in UTF-8, with CR LF line breaks.
    const Bytes whole = BoxPlainText(DecodeText(bytes)).toUtf8().replace("\n", "\r\n");
    const std::vector<Case> cases = {
        {"the load completes: the whole text", true, [] {}, whole, {}},
        {"Clear ends the load: the box as it stood",
         true,
         [] { MainForm->ClearTextBtn->click(); },
         "keep",
         {}},
        {"the read fails: the box as it was",
         false,
         [] {},
         "keep",
         {{"exception", "Cannot open file " + folder.filePath("gone.txt") + ".",
           MsgDlgType::mtError}}},
    };
    const QString saved = folder.filePath("saved.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(saved);
        dialogs.boxes.clear();
        MainForm->RichEdit1->setPlainText("keep");
        // Both names are set beforehand because the load and the save dialogs follow each other
        // without an event in between.
        dialogs.files = {c.fileThere ? Write("large.txt", bytes) : folder.filePath("gone.txt"),
                         saved};
        MainForm->LoadTextBtn->click();
        // No events run between these clicks, so the load cannot have delivered its text yet. The
        // save has to wait for the outcome: the full text, or the box as it stood before the load
        // was cleared or failed.
        MainForm->SaveTextBtn->click();
        c.after();
        // The load is waited for first, since what the save writes depends on how the load ends.
        WaitForTextLoad();
        WaitForTextSaves();
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // In the clearing case the file holds "keep" and not an empty text: the save was asked for
        // before the box was emptied.
        EXPECT_EQ(file.readAll(), c.saved);
        EXPECT_EQ(dialogs.boxes, c.boxes);
    }
}

TEST(TextSavesTest, WritesInTheOrderAskedAndFinishesBeforeItGoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString same = dir.filePath("same.txt");
    // Declared outside the block so that it outlives the object whose signal writes to it.
    std::vector<QString> failures;
    {
        TextSaves saves;
        QObject::connect(&saves, &TextSaves::Failed,
                         [&failures](const QString& message) { failures.push_back(message); });
        // Two saves to one path with another between them: the file must end up with the later
        // text, so the writes may not overtake each other.
        saves.Save(same, "first");
        saves.Save(dir.filePath("other.txt"), "other\n");
        saves.Save(same, "second");
        // The folder does not exist, so this save fails. The failure is reported through the
        // signal and must not hold up the others.
        saves.Save(dir.filePath("no folder/x.txt"), "x");
        EXPECT_TRUE(saves.Busy());
        // Waits with the event loop running until the queue is empty, which keeps the save below
        // apart as the only one left for the destructor.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !saves.Busy(); }));
        saves.Save(dir.filePath("last.txt"), "last"); // still to write when it goes
    }
    const auto read = [](const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives a text of its own, so a missing file is not taken for
        // an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    EXPECT_EQ(read(same), "second");
    EXPECT_EQ(read(dir.filePath("other.txt")), "other\r\n");
    EXPECT_EQ(read(dir.filePath("last.txt")), "last");
    // Comparing the whole list also shows that none of the successful saves reported a failure.
    EXPECT_EQ(failures,
              std::vector<QString>{"Cannot create file " + dir.filePath("no folder/x.txt")});
}

TEST_F(FileTest, ClearingEmptiesBothBoxes) {
    MainForm->RichEdit1->setPlainText("abc");
    MainForm->RichEdit2->setPlainText("ab");
    MainForm->ClearTextBtn->click();
    EXPECT_EQ(MainForm->RichEdit1->toPlainText(), "");
    EXPECT_EQ(MainForm->RichEdit2->toPlainText(), "");
    EXPECT_EQ(MainForm->StatusBar1->PanelText(2), "Length: 0 letters");
}

// Replaces the picture while the program is still drawing into it. A bitmap can be drawn on, a
// JPEG cannot and ends in an error box, and a JPEG that is replaced at a row wrap before the next
// drawing lets the run finish without one.
TEST_F(FileTest, PicturesLoadedDuringARun) {
    QImage wide(600, 40, QImage::Format_RGB32);
    wide.fill(Qt::white);
    const QString bitmap = Write("canvas.bmp", Encoded(wide, "BMP"));
    const QString jpeg = Write("photo.jpg", Encoded(wide, "JPEG"));
    const QString smallJpeg = Write("small.jpg", Encoded(TwoColourImage(), "JPEG"));
    struct Case {
        const char* name;
        QString file;
        // Whether the run is expected to report an error; the status bar must be back at its ready
        // text either way.
        bool errorPath;
    };
    const std::vector<Case> cases = {
        {"bitmap: drawing goes on", bitmap, false},
        {"JPEG: the error path", jpeg, true},
        // Narrower than the wrap margin: the row wrap replaces it with an empty bitmap.
        {"JPEG at a row wrap", smallJpeg, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        dialogs.files = {c.file};
        // During the first character's letter pause.
        clock.After(100ms, [] { MainForm->LoadImageBtn->click(); });
        // Two characters, so that there is still something to draw after the picture has been
        // replaced during the first.
        MainForm->RichEdit1->setPlainText("ee");
        MainForm->GoBtnClick();
        clock.RunUntilIdle();
        EXPECT_EQ(MainForm->StatusBar1->PanelText(0), "Ready.");
        if (!c.errorPath) {
            EXPECT_TRUE(dialogs.boxes.empty());
            // In the last case a JPEG was loaded, so finding a bitmap here proves that the row
            // wrap replaced it.
            ASSERT_NE(MainForm->Image1->GetPicture().AsBitmap(), nullptr);
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 2u);
            EXPECT_EQ(dialogs.boxes[0].text, "Can only modify an image if it contains a bitmap.");
        }
    }
    // The last case's empty bitmap has no width: nothing drawn after the wrap shows.
    EXPECT_EQ(MainForm->Image1->GetPicture().Width(), 0);
}

} // namespace
