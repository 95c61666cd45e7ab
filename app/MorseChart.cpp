#include "MorseChart.h"

#include "engine/MorseAlphabet.h"
#include "files/ChartPalette.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int TitleHeight = 36;
constexpr int Columns = 4;
constexpr int Rows = 17;
// Where each column starts: the letters' and figures' codes are short, the signs have
// names and the longest codes.
constexpr std::array<int, Columns + 1> ColumnLeft = {0, 140, 280, 430, ChartWidth};
constexpr int RowHeight = (ChartHeight - TitleHeight - 4) / Rows;
// The outer frame, and the room kept inside it.
constexpr int FrameLeft = 2;
constexpr int FrameRight = ChartWidth - 3;
constexpr int Margin = 6;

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
    columns[3] = {
        {"Comma ,", U','},     {"Period .", U'.'},      {"Question mark ?", U'?'},
        {"Semicolon ;", U';'}, {"Colon :", U':'},       {"Slash /", U'/'},
        {"Dash -", U'-'},      {"Apostrophe '", U'\''}, {"Parenthesis ( )", U'('},
        {"Underline _", U'_'}, {"Equals =", U'='},      {"Plus +", U'+'},
        {"At sign @", U'@'},   {"Quotation \"", U'"'},  {"Exclamation !", U'!'},
        {"Ampersand &", U'&'}, {"Dollar $", U'$'},
    };
    return columns;
}

// Draws `code` as dots and bars from `x`, centred on row line `y`.
void DrawCode(QPainter& painter, std::string_view code, int x, int y) {
    for (char element : code) {
        const int length = element == '.' ? 4 : 11;
        painter.drawRect(QRect(x, y - 2, length, 4));
        x += length + 3;
    }
}

void Draw(QPainter& painter) {
    painter.fillRect(QRect(0, 0, ChartWidth, ChartHeight), Qt::white);
    QFont title(QStringLiteral("Liberation Serif"));
    title.setPixelSize(22);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 4, ChartWidth, TitleHeight - 6), Qt::AlignCenter,
                     QStringLiteral("International Morse Code"));

    QFont label(QStringLiteral("Liberation Sans"));
    label.setPixelSize(11);
    label.setBold(true);
    QFont nameFont = label;
    // The signs' names are long: smaller and lighter, so that the longest codes fit beside them.
    nameFont.setPixelSize(10);
    nameFont.setBold(false);
    const std::vector<std::vector<Sign>> columns = Cells();
    for (int column = 0; column < Columns; ++column) {
        const int left = ColumnLeft[column];
        // The last column ends at the frame, the others at the next column's rule.
        const int right = column == Columns - 1 ? FrameRight : ColumnLeft[column + 1];
        const bool named = column == Columns - 1;
        // Every code of a column starts at one place, clear of the column's widest label.
        const QFontMetrics metrics(named ? nameFont : label);
        int labelWidth = 0;
        for (const Sign& sign : columns[column])
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(sign.label));
        const int codeLeft = left + Margin + std::max(labelWidth + 8, named ? 0 : 30);
        for (size_t row = 0; row < columns[column].size(); ++row) {
            const Sign& sign = columns[column][row];
            const int top = TitleHeight + static_cast<int>(row) * RowHeight;
            // Alternate rows shaded silver for reading across, inside the rules.
            if (row % 2 == 1)
                painter.fillRect(QRect(left + 1, top + 1, right - left - 1, RowHeight - 1),
                                 QColor(192, 192, 192));
            painter.setFont(named ? nameFont : label);
            painter.setPen(Qt::black);
            painter.drawText(QRect(left + Margin, top, codeLeft - left - Margin, RowHeight),
                             Qt::AlignVCenter | Qt::AlignLeft, sign.label);
            painter.setBrush(Qt::black);
            painter.setPen(Qt::NoPen);
            DrawCode(painter, MorseCodeOf(sign.character), codeLeft, top + RowHeight / 2);
            painter.setBrush(Qt::NoBrush);
        }
    }

    // Rules in grey, the outer frame in black, over the shading.
    painter.setPen(QColor(128, 128, 128));
    for (int row = 0; row <= Rows; ++row)
        painter.drawLine(FrameLeft, TitleHeight + row * RowHeight, FrameRight,
                         TitleHeight + row * RowHeight);
    for (int column = 1; column < Columns; ++column)
        painter.drawLine(ColumnLeft[column], TitleHeight, ColumnLeft[column],
                         TitleHeight + Rows * RowHeight);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(FrameLeft, TitleHeight, FrameRight - FrameLeft, Rows * RowHeight));
}

} // namespace

QImage DrawMorseChart(double scale) {
    QImage image(QSize(ChartWidth, ChartHeight) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    Draw(painter);
    return image;
}

Bitmap MorseChartBitmap() {
    const QImage image = DrawMorseChart(1);
    // Reduced to the chart's 16 colours: black, silver, grey and white remain.
    Bitmap chart(4, ChartPalette());
    chart.SetWidth(ChartWidth);
    chart.SetHeight(ChartHeight);
    for (int y = 0; y < ChartHeight; ++y)
        for (int x = 0; x < ChartWidth; ++x)
            chart.SetPixel(x, y, FromQRgb(image.pixel(x, y)));
    return chart;
}
