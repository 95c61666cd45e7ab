// The chart window and the About window.
#include "support/AppFixture.h"

#include "app/MorseChart.h"
#include "app/TAboutForm.h"
#include "app/TChartForm.h"
#include "app/TMainForm.h"
#include "files/ChartPalette.h"
#include "platform/Fonts.h"
#include "platform/TButton.h"
#include "platform/TImage.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <set>

namespace {

// The windows are reached through their global pointers; mouse input is synthesised, and a link's
// state is read back from its text colour.
class SideWindowTest : public AppFixture {
  protected:
    // The event is delivered directly, so its effect is in place when this returns. A move carries
    // no button, as plain hovering does; other types name the left one.
    static void Send(QWidget* widget, QEvent::Type type) {
        QMouseEvent event(type, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    static QColor ColourOf(const QLabel* link) {
        return link->palette().color(QPalette::WindowText);
    }
    // The order is website, e-mail, Quintel; the expected lists in the colour test depend on it.
    static std::vector<QColor> Links() {
        return {ColourOf(AboutForm->WebsiteLbl), ColourOf(AboutForm->EmailLbl),
                ColourOf(AboutForm->QuintelLbl)};
    }
};

// The comparison is exact: this is half-intensity green, so Qt::green, which is (0, 255, 0), would
// not match.
const QColor Green(0, 128, 0);
const QColor LinkBlue(0, 0, 255);

TEST_F(SideWindowTest, TheChartIsAFourBitPictureInBlackSilverGreyAndWhite) {
    const Bitmap* chart = ChartForm->Image1->GetPicture().AsBitmap();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(QSize(chart->Width(), chart->Height()), QSize(644, 348));
    EXPECT_EQ(chart->BitsPerPixel(), 4);
    EXPECT_EQ(chart->Palette(), ChartPalette());
    // Comparing whole sets fails on a missing colour as well as on an extra one, such as a blended
    // shade from smoothed edges.
    std::set<Colour> used;
    for (int y = 0; y < chart->Height(); ++y)
        for (int x = 0; x < chart->Width(); ++x)
            used.insert(chart->Pixel(x, y));
    EXPECT_EQ(used, (std::set<Colour>{RgbColour(0, 0, 0), RgbColour(192, 192, 192),
                                      RgbColour(128, 128, 128), RgbColour(255, 255, 255)}));
}

// The picture shown is the one drawn from the alphabet, every new sign included.
TEST_F(SideWindowTest, TheChartIsDrawnFromTheAlphabet) {
    const Bitmap* chart = ChartForm->Image1->GetPicture().AsBitmap();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Image(), MorseChartBitmap().Image()) << "data/Chart.bmp is out of date";
}

// At 100 % and 200 %: no ink touches a rule or the frame, no shading crosses the frame,
// and the window paints the chart drawn at its scale, not the bitmap enlarged.
TEST_F(SideWindowTest, TheChartIsWholeAndSharpAtEveryScale) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage chart = DrawMorseChart(scale);
        ASSERT_EQ(chart.size(), QSize(644, 348) * scale);
        const auto at = [&](int x, int y) { return QColor(chart.pixel(x, y)); };
        // The rows scanned leave out the top 40 and bottom 8 units: rows 40 to 339 at 100 %, 80 to
        // 679 at 200 %.
        const int top = static_cast<int>(40 * scale);
        const int bottom = chart.height() - static_cast<int>(8 * scale);
        // The vertical rules and the frame's right side: grey or black the table's height.
        std::vector<int> borders;
        for (int x = 1; x < chart.width(); ++x) {
            int ruled = 0;
            for (int y = top; y < bottom; ++y)
                ruled += at(x, y) == QColor(128, 128, 128) || at(x, y) == Qt::black;
            // A column counts only when every scanned pixel is grey or black, which broken strokes
            // of text do not reach. A line two pixels wide is recorded once, by its left column; a
            // third adjoining column would count as another border.
            if (ruled == bottom - top && (borders.empty() || x > borders.back() + 1))
                borders.push_back(x);
        }
        // This must stop the test on failure, since the checks below index the borders and use the
        // last as the frame's right side.
        ASSERT_EQ(borders.size(), 5u) << "frame, three rules, frame";
        // Starting at 1 skips the frame's left side. For each other border the columns just left
        // of it are checked: three at 100 %, six at 200 %.
        for (size_t b = 1; b < borders.size(); ++b)
            for (int y = top; y < bottom; ++y)
                for (int x = borders[b] - static_cast<int>(3 * scale); x < borders[b]; ++x)
                    ASSERT_NE(at(x, y), Qt::black) << "ink at the border, " << x << ", " << y;
        // The scan covers the full height and starts one scaled line width after the last border,
        // so the frame's own pixels are not taken for shading.
        for (int y = 0; y < chart.height(); ++y)
            for (int x = borders.back() + static_cast<int>(scale); x < chart.width(); ++x)
                ASSERT_EQ(at(x, y), Qt::white) << "past the frame, " << x << ", " << y;

        QImage painted(chart.size(), QImage::Format_RGB32);
        // With the ratio set, the widget's 644 by 348 units cover the whole image; without it, at
        // 200 % they would fill only a quarter.
        painted.setDevicePixelRatio(scale);
        ChartForm->Image1->render(&painted);
        // At 100 % the expected picture is the four-bit bitmap, at 200 % the direct drawing.
        // Converting to one format keeps a difference in pixel storage from failing the
        // comparison.
        EXPECT_EQ(painted.convertToFormat(QImage::Format_RGB32),
                  scale == 1 ? MorseChartBitmap().Image().convertToFormat(QImage::Format_RGB32)
                             : chart);
    }
}

TEST_F(SideWindowTest, TheCopyrightSignClearsTheLinksBelowIt) {
    for (const QLabel* link : {AboutForm->WebsiteLbl, AboutForm->EmailLbl, AboutForm->QuintelLbl})
        EXPECT_FALSE(AboutForm->Image4->geometry().intersects(link->geometry()))
            << link->text().toStdString();
}

TEST_F(SideWindowTest, TheChartWindowShowsTheWholeChartAndWholeCaptionsAtEveryFontSize) {
    for (const int pixels : {11, 22}) {
        SCOPED_TRACE(pixels);
        QFont font = ChartForm->font();
        font.setPixelSize(pixels);
        ChartForm->setFont(font);
        ChartForm->show();
        // Pending show and layout events must run first, or the geometry read below could be from
        // before the font change.
        QCoreApplication::processEvents();
        const QScrollArea& box = *ChartForm->ScrollBox1;
        // A scroll bar whose maximum is 0 has nowhere to go, so the content fits the viewport.
        EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0) << "no sideways scrolling";
        EXPECT_EQ(box.verticalScrollBar()->maximum(), 0);
        // The chart keeps its 644 by 348 size at both fonts; only the window around it may grow.
        EXPECT_TRUE(box.viewport()->rect().contains(
            QRect(ChartForm->Image1->mapTo(box.viewport(), QPoint(0, 0)), QSize(644, 348))));
        const QRect client = ChartForm->rect();
        for (const TButton* button : {ChartForm->BitBtn1, ChartForm->CopyBtn}) {
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_TRUE(client.contains(button->geometry()));
            EXPECT_FALSE(button->geometry().intersects(box.geometry()));
            // The size hint follows the current font, so the 22 pixel pass demands more room than
            // the 11 pixel one.
            const QSize needed = button->sizeHint();
            EXPECT_GE(button->width(), needed.width()) << "the caption is cut off";
            EXPECT_GE(button->height(), needed.height());
        }
        EXPECT_FALSE(ChartForm->BitBtn1->geometry().intersects(ChartForm->CopyBtn->geometry()));
        ChartForm->hide();
    }
    // The checks above do not end the test early, so the usual font is put back even after one
    // fails.
    ChartForm->setFont(WindowFont());
}

TEST_F(SideWindowTest, CopyPutsTheWholeChartOnTheClipboard) {
    // Clearing first ensures that an image left by something else cannot pass for the copy.
    QApplication::clipboard()->clear();
    ChartForm->CopyBtn->click();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(644, 348));
    EXPECT_EQ(copied.pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(SideWindowTest, LinksTurnGreenUnderTheMouseAndStaySo) {
    AboutForm->show();
    EXPECT_EQ(Links(), (std::vector<QColor>{LinkBlue, LinkBlue, LinkBlue}));
    Send(AboutForm->WebsiteLbl, QEvent::MouseMove);
    EXPECT_EQ(Links(), (std::vector<QColor>{Green, LinkBlue, LinkBlue}));
    Send(AboutForm->Label3, QEvent::MouseMove);
    EXPECT_EQ(Links(), (std::vector<QColor>{Green, LinkBlue, LinkBlue}))
        << "the version line changes nothing";
    // Moving over the form itself turns the green link back to blue, which moving over the version
    // line did not.
    Send(AboutForm, QEvent::MouseMove);
    EXPECT_EQ(Links(), (std::vector<QColor>{LinkBlue, LinkBlue, LinkBlue}));
    Send(AboutForm->EmailLbl, QEvent::MouseMove);
    EXPECT_EQ(Links(), (std::vector<QColor>{LinkBlue, Green, LinkBlue}));
    AboutForm->Button1->click();
    AboutForm->show();
    EXPECT_EQ(Links(), (std::vector<QColor>{LinkBlue, Green, LinkBlue})) << "kept across closing";
    Send(AboutForm->QuintelLbl, QEvent::MouseMove);
    EXPECT_EQ(Links(), (std::vector<QColor>{LinkBlue, LinkBlue, Green}));
    // The picture resets the links just as the bare form does.
    Send(AboutForm->Image1, QEvent::MouseMove);
    EXPECT_EQ(Links(), (std::vector<QColor>{LinkBlue, LinkBlue, LinkBlue}));
}

// A release alone opens a link; no press is sent before it. The addresses are recorded in the
// order of the releases.
TEST_F(SideWindowTest, LinksOpenTheirAddresses) {
    for (QLabel* link : {AboutForm->WebsiteLbl, AboutForm->EmailLbl, AboutForm->QuintelLbl})
        Send(link, QEvent::MouseButtonRelease);
    EXPECT_EQ(dialogs.openedUrls, (std::vector<QString>{"https://www.example.org/pelmark/",
                                                        "mailto:dorvane@example.org",
                                                        "mailto:studio@quintel.example.org"}));
    EXPECT_EQ(AboutForm->EmailLbl->text(), "E-mail: dorvane@example.org");
    EXPECT_EQ(AboutForm->QuintelLbl->toolTip(), "studio@quintel.example.org");
}

TEST_F(SideWindowTest, TheAboutWindowHasNoCloseBoxAndStaysOnTop) {
    const Qt::WindowFlags flags = AboutForm->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(AboutForm->size(), QSize(537, 435));
    // The button can take focus by Tab or click, while the link label takes none.
    EXPECT_EQ(AboutForm->Button1->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(AboutForm->WebsiteLbl->focusPolicy(), Qt::NoFocus);
    // The picture is exactly as wide as the window, so the two widths must change together.
    EXPECT_EQ(AboutForm->Image1->GetPicture().Width(), 537);
}

} // namespace
