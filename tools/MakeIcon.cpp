// Draws Sindrel's icon: the letters "DO" keyed by the program's own alphabet as blue
// bars on white, the way the code image shows them, in a blue frame, over a green
// played-so-far line with a red mark where the letter being played stands. Writes the
// scalable icon Icon.svg and its renderings Icon48.png, Icon128.png and Icon256.png
// into the icon folder, and a sheet of the 48 and 256 pixel renderings on a light and a
// dark background for looking at.
//   MakeIcon <icon folder> <sheet.png>
#include "engine/MorseAlphabet.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

// The drawing is laid out on the 48 pixel grid, so that the smallest rendering keeps
// sharp bars: a dot 3 pixels wide and a dash 8, as the code image draws them by
// default, 2 pixels between them, bars 6 pixels high.
constexpr int Size = 48;
constexpr int DotWidth = 3;
constexpr int DashWidth = 8;
constexpr int ElementSpace = 2;
constexpr int BarHeight = 6;
// The widest letter, "O", centred.
constexpr int Left = (Size - 3 * DashWidth - 2 * ElementSpace) / 2;

// Colours of the program: the default bar colour and its caption colours.
const char* const Blue = "#0000ff";
const char* const Navy = "#000080";
const char* const Green = "#008000";
const char* const Red = "#ff0000";

QString Rect(int x, int y, int width, int height, const char* fill, int radius = 0) {
    return QStringLiteral(
               "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
        .arg(x)
        .arg(y)
        .arg(width)
        .arg(height)
        .arg(radius)
        .arg(QLatin1String(fill));
}

// The bars of `letter` from the left edge on the row at `top`.
QString Bars(char32_t letter, int top) {
    QString bars;
    int x = Left;
    for (char element : MorseCodeOf(letter)) {
        const int width = element == '.' ? DotWidth : DashWidth;
        bars += Rect(x, top, width, BarHeight, Blue);
        x += width + ElementSpace;
    }
    return bars;
}

QString IconSvg() {
    QString svg =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
                       "viewBox=\"0 0 48 48\">\n");
    svg += Rect(2, 2, Size - 4, Size - 4, Navy, 8);
    svg += Rect(5, 5, Size - 10, Size - 10, "#ffffff", 5);
    svg += Bars(U'D', 10);
    svg += Bars(U'O', 20);
    svg += Rect(Left, 32, 16, 3, Green);
    svg += Rect(Left + 18, 30, DotWidth, 7, Red);
    svg += QStringLiteral("</svg>\n");
    return svg;
}

QImage Render(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The 256 and 48 pixel renderings side by side, at their own size, on white above and
// on dark grey below: how the icon looks in a light and in a dark menu.
QImage Sheet(QSvgRenderer& renderer) {
    constexpr int Margin = 16;
    const QImage large = Render(renderer, 256);
    const QImage small = Render(renderer, 48);
    const int rowHeight = 256 + 2 * Margin;
    QImage sheet(256 + 48 + 3 * Margin, 2 * rowHeight, QImage::Format_RGB32);
    QPainter painter(&sheet);
    const QColor backgrounds[] = {Qt::white, QColor(48, 48, 48)};
    for (int row = 0; row < 2; ++row) {
        const int top = row * rowHeight;
        painter.fillRect(0, top, sheet.width(), rowHeight, backgrounds[row]);
        painter.drawImage(Margin, top + Margin, large);
        painter.drawImage(256 + 2 * Margin, top + Margin + (256 - 48) / 2, small);
    }
    return sheet;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeIcon <icon folder> <sheet.png>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const QByteArray svg = IconSvg().toUtf8();
    QFile svgFile(folder + QStringLiteral("Icon.svg"));
    if (!svgFile.open(QIODevice::WriteOnly) || svgFile.write(svg) != svg.size())
        return 1;
    QSvgRenderer renderer(svg);
    for (int size : {48, 128, 256})
        if (!Render(renderer, size).save(folder + QStringLiteral("Icon%1.png").arg(size)))
            return 1;
    return Sheet(renderer).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
