/*
 * Converts between the input box's Qt text and the UTF-32 text a run walks, and words the progress
 * and length lines. InputTextOf widens each line break to two characters; DisplayTextOf undoes
 * that by dropping every carriage return and keeping the line feed.
 */
#include "InputText.h"

#include <QList>

std::u32string InputTextOf(const QString& plainText) {
    std::u32string text;
    text.reserve(static_cast<size_t>(plainText.size()));
    // Going through UCS-4 joins a surrogate pair into one character, so positions in the result
    // count code points, not UTF-16 units.
    for (char32_t c : plainText.toUcs4()) {
        // The edit control separates paragraphs with U+2029 in some paths; both count as
        // a line break of two characters.
        if (c == U'\n' || c == U'\u2029') {
            text += U"\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

QString BoxPlainText(QString text) {
    // Each replacement is one unit for one, so the text keeps its length.
    for (QChar& c : text) {
        if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
        else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0xFDD0))
            c = QLatin1Char('\n');
    }
    return text;
}

QString DisplayTextOf(std::u32string_view text) {
    QString display;
    display.reserve(static_cast<qsizetype>(text.size()));
    for (char32_t c : text) {
        if (c != U'\r')
            display += QString::fromUcs4(&c, 1);
    }
    return display;
}

QString ProgressText(long long position, long long length, long long currentLength) {
    // Position 2 of 3 gives 66.67, shown as 66.
    const auto percent =
        static_cast<long long>(static_cast<double>(position) / static_cast<double>(length) * 100);
    return QStringLiteral("%1% - Playing letter %2 of %3")
        .arg(percent)
        .arg(position)
        .arg(currentLength);
}

QString LengthText(long long length) {
    return QStringLiteral("Length: %1 letters").arg(length);
}
