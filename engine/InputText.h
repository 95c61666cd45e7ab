#pragma once

#include <QString>
#include <string>

// The text of the input box as the run walks it: one code point per character, each
// line break a carriage return followed by a line feed.
std::u32string InputTextOf(const QString& plainText);

// `text` as the input box gives it back once set: a no-break space becomes a space, and
// line and paragraph separators line breaks.
QString BoxPlainText(QString text);

// `text` as the output box shows it: each line break (carriage return and line feed)
// becomes one new line.
QString DisplayTextOf(std::u32string_view text);

// "p% - Playing letter position of currentLength", p being position / length × 100
// truncated toward zero.
QString ProgressText(long long position, long long length, long long currentLength);

// "Length: n letters".
QString LengthText(long long length);
