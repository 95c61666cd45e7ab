// What loading shows: the speed panel after starting with a store, a loaded picture's
// scroll position, and pictures read by their content's signature.
#include "support/AppFixture.h"
#include "support/EncodedImage.h"

#include "app/TMainForm.h"
#include "files/PictureFiles.h"
#include "files/PictureSignature.h"
#include "platform/FrameworkError.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"

#include <QBuffer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// A new QImage holds uninitialised pixels, so the fill is needed for the encoded bytes to be the
// same from run to run.
QImage FilledImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Adds a restart to the application fixture, for what shows only at start, and a way to compare an
// error as plain text. Tests that load through the window queue file names in dialogs.files and
// then click; an empty dialogs.boxes afterwards means that no message came up.
class LoadingTest : public AppFixture {
  protected:
    // Starts the program again from a folder holding `store` as Settings.dat.
    void RestartWith(const QByteArray& store) {
        // Ends the running program first, then repeats the start in order: the store must be in
        // the folder, and the fake clock and dialogs in place, before the windows are made.
        // Controls must be looked up again through MainForm and SettingsForm afterwards.
        TearDown();
        Write("Settings.dat", store);
        SetAppClock(&clock);
        SetDialogs(&dialogs);
        CreateWindows();
    }
    // Gives the text of a FrameworkError, or an empty string when the action succeeds. Exceptions
    // of other types pass through and fail the test.
    static QString ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const FrameworkError& error) {
            return QString::fromStdString(error.what());
        }
        return {};
    }
};

TEST_F(LoadingTest, TheSpeedPanelNamesTheStoredSpeed) {
    struct Case {
        const char* name;
        QByteArray store;
        const char* speed;
    };
    // The first number of a store is the index in the speed list: 0 is 5 wpm and 5 is Custom.
    // Index 7 lies past the end and falls back to the last entry, so it too reads as custom.
    const std::vector<Case> cases = {
        {"5 wpm", "0 11000 40 250 150 2050 1550\r\n", "Speed: 5 wpm"},
        {"10 wpm", "1 11000 35 200 110 1020 650\r\n", "Speed: 10 wpm"},
        {"15 wpm", "2 11000 35 170 80 700 350\r\n", "Speed: 15 wpm"},
        {"21 wpm", "3 11000 35 170 75 310 235\r\n", "Speed: 21 wpm"},
        {"25 wpm", "4 11000 35 170 70 240 160\r\n", "Speed: 25 wpm"},
        {"Custom", "5 11000 41 201 101 201 251\r\n", "Speed: custom"},
        // The nearest entry is selected, as for any stored value out of range.
        {"an index past the list", "7 11000 40 200 100 200 250\r\n", "Speed: custom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is read at the start, so each case needs a restart of its own.
        RestartWith(c.store);
        EXPECT_EQ(MainForm->StatusBar1->PanelText(1), c.speed);
        // Only picking an item in the list unlocks the durations, a stored Custom too.
        EXPECT_TRUE(SettingsForm->DotLengthEdit->isReadOnly());
        EXPECT_TRUE(SettingsForm->LetterPauseEdit->isReadOnly());
    }
}

TEST_F(LoadingTest, ALoadedPictureIsShownFromItsTopLeftCorner) {
    struct Case {
        const char* name;
        bool saveFirst; // Save Image switches the auto-size off
        QSize picture;
    };
    const std::vector<Case> cases = {
        {"a picture larger than the view", false, {800, 300}},
        {"a small picture after Save Image", true, {8, 4}},
    };
    TSettingsForm& s = *SettingsForm;
    // Letters advance by 10 from x 5 and wrap past 1500 - 105 = 1395, which takes 140 of them. 360
    // letters therefore make two full rows and one of 80, ending at x 805, well to the right of
    // the view's left edge.
    s.ImageWidthEdit->SetValue(1500);
    s.RowSpaceEdit->SetValue(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three rows, the last one half full: the view follows the cursor down and right.
        MainForm->RichEdit1->setPlainText(QString(360, 'e'));
        MainForm->GoBtnClick();
        clock.RunUntilIdle();
        QScrollBar& across = *MainForm->ScrollBox1->horizontalScrollBar();
        QScrollBar& down = *MainForm->ScrollBox1->verticalScrollBar();
        // Both bars must have moved first; otherwise the zeros checked after the load would hold
        // even if loading left them alone.
        ASSERT_GT(across.value(), 0);
        ASSERT_GT(down.value(), 0);
        const QString path =
            Write("loaded.bmp", Encoded(FilledImage(c.picture.width(), c.picture.height()), "BMP"));
        // With the auto-size off, the image need not shrink to the 8 by 4 picture, so the bars
        // cannot be counted on to fall back to zero for lack of room.
        if (c.saveFirst) {
            dialogs.files = {folder.path() + "/saved.bmp"};
            MainForm->SaveImageBtn->click();
        }
        dialogs.files = {path};
        MainForm->LoadImageBtn->click();
        ASSERT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(across.value(), 0);
        EXPECT_EQ(down.value(), 0);
    }
}

TEST_F(LoadingTest, AJpegSavedUnderABmpNameLoadsAgain) {
    const QByteArray jpeg = Encoded(FilledImage(16, 8), "JPEG");
    // The three names answer the three clicks below in turn: load the JPEG, save it as x.bmp, load
    // x.bmp. The last load succeeds only if the content outweighs the extension.
    dialogs.files = {Write("photo.jpg", jpeg), folder.path() + "/x.bmp", folder.path() + "/x.bmp"};
    MainForm->LoadImageBtn->click();
    MainForm->SaveImageBtn->click();
    MainForm->LoadImageBtn->click();
    EXPECT_TRUE(dialogs.boxes.empty());
    const Picture& picture = MainForm->Image1->GetPicture();
    ASSERT_NE(picture.GetGraphic(), nullptr);
    EXPECT_EQ(picture.AsBitmap(), nullptr) << "a JPEG picture, not a bitmap";
    // JPEG loses detail when it is compressed again, so equal bytes show that the loaded data was
    // kept and written out as it came.
    EXPECT_EQ(picture.GetGraphic()->Encode(), jpeg) << "saved again as the bytes loaded";
    EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(16, 8));
}

TEST_F(LoadingTest, ContentOfAnotherKindLoadsAsThatKindAndOnlyUnreadableContentFails) {
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        QString error; // empty: it loads
        bool bitmap = false;
    };
    const QImage image = FilledImage(8, 4);
    // The first three files load by content, whatever the name says, and the upper-case extension
    // is no obstacle. When the content fails, the message follows the extension instead: a broken
    // JPEG called e.bmp is reported as a bitmap, and a broken bitmap called f.ico as an icon.
    const std::vector<Case> cases = {
        {"a bitmap under .jpg", "a.jpg", Encoded(image, "BMP"), {}, true},
        {"an icon under .bmp", "b.bmp", Encoded(image, "ICO"), {}},
        {"a JPEG under .ICO", "c.ICO", Encoded(image, "JPEG"), {}},
        {"text under .bmp", "d.bmp", "not a picture", "Bitmap image is not valid"},
        {"a broken JPEG under .bmp", "e.bmp", QByteArray("\xFF\xD8\xFF\xE0 broken"),
         "Bitmap image is not valid"},
        {"a broken bitmap under .ico", "f.ico", QByteArray("BM broken"), "Icon image is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Graphic> graphic;
        // The result is assigned inside the action, so graphic stays null if loading throws.
        EXPECT_EQ(ErrorOf([&] { graphic = LoadPictureFile(Write(c.file, c.bytes)); }), c.error);
        if (c.error.isEmpty()) {
            ASSERT_NE(graphic, nullptr);
            EXPECT_EQ(QSize(graphic->Width(), graphic->Height()), QSize(8, 4));
            // Width and height are alike for all kinds here; the cast is what tells a bitmap from
            // an icon or a JPEG.
            EXPECT_EQ(dynamic_cast<Bitmap*>(graphic.get()) != nullptr, c.bitmap);
        }
    }
}

TEST(PictureSignature, NamesTheKindItPlainlyShows) {
    // Keeps zero bytes in the middle of a signature, where a QByteArray made from a plain string
    // literal stops at the first one. The cast lets values above 127 be written as ints.
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray out;
        for (int v : values)
            out.append(static_cast<char>(v));
        return out;
    };
    // 4 bytes of record type and 36 zeros put the " EMF" mark at offset 40. The cut-short case
    // keeps just those 40 bytes, so it loses the mark and must not be taken for an EMF by its
    // first bytes alone.
    QByteArray emf = bytes({1, 0, 0, 0}) + QByteArray(36, '\0') + " EMF";
    struct Case {
        const char* name;
        QByteArray start;
        const char* kind;
    };
    // Near misses stand beside the real kinds: the cursor differs from the icon only in its third
    // byte, 2 instead of 1, and must name no kind.
    const std::vector<Case> cases = {
        {"bitmap", "BM\x36\x00", "bmp"},
        {"JPEG", bytes({0xFF, 0xD8, 0xFF, 0xE0}), "jpeg"},
        {"icon", bytes({0, 0, 1, 0, 1, 0}), "ico"},
        {"cursor", bytes({0, 0, 2, 0, 1, 0}), ""},
        {"EMF", emf, "emf"},
        {"EMF header record cut short", emf.left(40), ""},
        {"placeable WMF", bytes({0xD7, 0xCD, 0xC6, 0x9A}), "wmf"},
        {"plain WMF", bytes({1, 0, 9, 0, 0, 3}), "wmf"},
        {"text", "hello", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureKindBySignature(c.start), c.kind) << c.name;
}

} // namespace
