/*
 * Gathers timed words while a run is keyed and writes them out as captions. Letter adds to the
 * current word's text and Element stretches its time; a word break or Take closes it. The two
 * writers share CaptionText, which picks the cues of one frame range and turns frames into
 * milliseconds from its start.
 */
#include "Captions.h"

#include "PacedKeying.h"

#include <cmath>

void WordCues::Letter(char32_t letter) {
    if (IsWordBreak(letter)) {
        EndWord();
        return;
    }
    word_.text += QString::fromUcs4(&letter, 1);
}

void WordCues::Element(std::int64_t start, std::int64_t end) {
    // Only the first element sets the start; each later one just moves the end.
    if (!sounded_)
        word_.first = start;
    word_.end = end;
    sounded_ = true;
}

std::vector<WordCue> WordCues::Take() {
    // The last word may have no break after it, so it is closed here.
    EndWord();
    return std::move(cues_);
}

void WordCues::EndWord() {
    if (sounded_)
        cues_.push_back(std::move(word_));
    // Reset even when nothing sounded, or the silent word's text would run into the next cue.
    word_ = {};
    sounded_ = false;
}

namespace {

// Milliseconds from `from` to `frame`, to the nearest.
long long MillisecondsOf(std::int64_t frame, std::int64_t from, int rate) {
    // At 44100 frames a second, 1000 frames are 22.68 ms, rounded to 23.
    return std::llround(static_cast<double>(frame - from) * 1000.0 / rate);
}

// "01:02:03.456"
QString VttTime(long long ms) {
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// "[62:03.456]": minutes go on past an hour.
QString LrcTime(long long ms) {
    return QStringLiteral("[%1:%2.%3]")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// A cue's text may not hold markup, nor the "-->" that would end it.
QString VttText(QString text) {
    // The ampersand goes first; later it would escape the ones the other two replacements insert.
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

template <class Line>
QByteArray CaptionText(QString text, std::span<const WordCue> cues, std::int64_t first,
                       std::int64_t end, int rate, Line line) {
    for (const WordCue& cue : cues)
        if (cue.first >= first && cue.first < end)
            text += line(MillisecondsOf(cue.first, first, rate),
                         MillisecondsOf(cue.end, first, rate), cue.text);
    return text.toUtf8();
}

} // namespace

QByteArray WebVttOf(std::span<const WordCue> cues, std::int64_t first, std::int64_t end, int rate) {
    return CaptionText(QStringLiteral("WEBVTT\n"), cues, first, end, rate,
                       [](long long from, long long to, const QString& text) {
                           return QStringLiteral("\n%1 --> %2\n%3\n")
                               .arg(VttTime(from), VttTime(to), VttText(text));
                       });
}

QByteArray LrcOf(std::span<const WordCue> cues, std::int64_t first, std::int64_t end, int rate) {
    // Each word shows from its start, and an empty line clears it at its end.
    return CaptionText(
        QString(), cues, first, end, rate, [](long long from, long long to, const QString& text) {
            // Passing the three strings in one call fills them in a single pass, so a "%3" within
            // the word itself is not taken for a place marker.
            return QStringLiteral("%1%2\n%3\n").arg(LrcTime(from), text, LrcTime(to));
        });
}
