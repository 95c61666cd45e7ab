// Draws the Morse chart picture from the program's own alphabet, so chart and keying
// can never disagree: 644 × 348 pixels, 4 bits per pixel, the 16-colour palette, in
// black, silver and grey on white. Writes it as a BMP file.
//   MakeChart <output.bmp>
#include "engine/MorseAlphabet.h"
#include "files/ChartPalette.h"
#include "platform/Bitmap.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Width = 644;
constexpr int Height = 348;
constexpr int TitleHeight = 36;
constexpr int Columns = 4;
constexpr int Rows = 16;
constexpr int ColumnWidth = Width / Columns;
constexpr int RowHeight = (Height - TitleHeight - 4) / Rows;

struct Sign {
    QString label;
    char32_t character;
};

// The chart's cells, column by column.
std::vector<std::vector<Sign>> Cells() {
    std::vector<std::vector<Sign>> columns(Columns);
    for (char32_t c = U'A'; c <= U'M'; ++c)
        columns[0].push_back({QString(QChar(c)), c});
    for (char32_t c = U'N'; c <= U'Z'; ++c)
        columns[1].push_back({QString(QChar(c)), c});
    for (char32_t c : std::u32string(U"1234567890"))
        columns[2].push_back({QString(QChar(c)), c});
    for (char32_t c : std::u32string(U"\u00D1\u00D6\u00DC\u00C1\u00C4\u00C9"))
        columns[2].push_back({QString(QChar(c)), c});
    const std::vector<Sign> signs = {
        {"Comma ,", U','},     {"Period .", U'.'},      {"Question mark ?", U'?'},
        {"Semicolon ;", U';'}, {"Colon :", U':'},       {"Slash /", U'/'},
        {"Dash -", U'-'},      {"Apostrophe '", U'\''}, {"Parenthesis ( )", U'('},
        {"Underline _", U'_'},
    };
    columns[3] = signs;
    return columns;
}

// The width of `code` drawn by DrawCode, in pixels.
int CodeWidth(std::string_view code) {
    int width = 0;
    for (char element : code)
        width += element == '.' ? 7 : 14;
    return width - 3;
}

// Draws `code` as dots and bars from `x`, centred on row line `y`.
void DrawCode(QPainter& painter, std::string_view code, int x, int y) {
    for (char element : code) {
        if (element == '.') {
            painter.drawRect(QRect(x, y - 2, 4, 4));
            x += 7;
        } else {
            painter.drawRect(QRect(x, y - 2, 11, 4));
            x += 14;
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeChart <output.bmp>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont title(QStringLiteral("Liberation Serif"));
    title.setPixelSize(22);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 4, Width, TitleHeight - 6), Qt::AlignCenter,
                     QStringLiteral("International Morse Code"));

    // Rules in grey, the outer frame in black.
    painter.setPen(QColor(128, 128, 128));
    for (int row = 0; row <= Rows; ++row)
        painter.drawLine(2, TitleHeight + row * RowHeight, Width - 3,
                         TitleHeight + row * RowHeight);
    for (int column = 1; column < Columns; ++column)
        painter.drawLine(column * ColumnWidth, TitleHeight, column * ColumnWidth,
                         TitleHeight + Rows * RowHeight);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(2, TitleHeight, Width - 5, Rows * RowHeight));

    QFont label(QStringLiteral("Liberation Sans"));
    label.setPixelSize(11);
    label.setBold(true);
    QFont nameFont = label;
    // The signs' names are long: smaller and lighter, so that the longest codes fit beside them.
    nameFont.setPixelSize(10);
    nameFont.setBold(false);
    const std::vector<std::vector<Sign>> columns = Cells();
    for (int column = 0; column < Columns; ++column) {
        const int left = column * ColumnWidth;
        const bool named = column == 3;
        // Every code of a column starts at one place, clear of the column's widest label.
        const QFontMetrics metrics(named ? nameFont : label);
        int labelWidth = 0;
        int codeWidth = 0;
        for (const Sign& sign : columns[column]) {
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(sign.label));
            codeWidth = std::max(codeWidth, CodeWidth(MorseCodeOf(sign.character)));
        }
        const int codeLeft = left + 6 + std::max(labelWidth + 8, named ? 0 : 30);
        if (codeLeft + codeWidth > left + ColumnWidth - 6) {
            std::fprintf(stderr,
                         "MakeChart: column %d is too narrow for its labels and codes (%d + %d)\n",
                         column + 1, codeLeft - left, codeWidth);
            return 1;
        }
        for (size_t row = 0; row < columns[column].size(); ++row) {
            const Sign& sign = columns[column][row];
            const int top = TitleHeight + static_cast<int>(row) * RowHeight;
            // Alternate rows shaded silver for reading across.
            if (row % 2 == 1)
                painter.fillRect(QRect(left + 3, top + 1, ColumnWidth - 4, RowHeight - 1),
                                 QColor(192, 192, 192));
            painter.setFont(named ? nameFont : label);
            painter.setPen(Qt::black);
            painter.drawText(QRect(left + 6, top, codeLeft - left - 6, RowHeight),
                             Qt::AlignVCenter | Qt::AlignLeft, sign.label);
            painter.setBrush(Qt::black);
            painter.setPen(Qt::NoPen);
            DrawCode(painter, MorseCodeOf(sign.character), codeLeft, top + RowHeight / 2);
            painter.setBrush(Qt::NoBrush);
        }
    }
    painter.end();

    // Reduced to the chart's 16 colours: black, silver, grey and white remain.
    Bitmap chart(4, ChartPalette());
    chart.SetWidth(Width);
    chart.SetHeight(Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            chart.SetPixel(x, y, FromQRgb(image.pixel(x, y)));
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(chart.Encode()) < 0)
        return 1;
    return 0;
}
