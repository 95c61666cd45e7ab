/*
 * Turns file or stream bytes into text with "\n" line breaks, and writes text back as UTF-8 with
 * CR LF. Both readers fetch the bytes with a size limit and pass the result through TextOf, which
 * either decodes it or throws the error that fits its status. Reading standard input also depends
 * on a flag that ReserveStandardInput sets, so that call has to come before ReadTextInput.
 */
#include "TextFiles.h"

#include "platform/FrameworkError.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; its five unused codes keep
// their Latin-1 control characters.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeCp1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F go through the table: 0x80 takes entry 0, U+20AC, while 0xE9 is
        // already its own code point.
        text += QChar(byte >= 0x80 && byte < 0xA0 ? Cp1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

} // namespace

QString DecodeText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error too, so such content
    // falls back to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = QString(); // freed first: the text may be as large as the input box takes
        text = DecodeCp1252(bytes);
    }
    // Pairs go first: were lone CRs replaced before them, "a\r\nb" would become "a\n\nb", with an
    // extra empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool HasLongUnbrokenRun(const QString& text) {
    constexpr qsizetype LongRun = 1000;
    qsizetype run = 0;
    for (QChar c : text) {
        // Counts UTF-16 units, so a character outside the basic plane adds 2. A run of exactly
        // 1000 still gives false; the 1001st unit gives true.
        run = c.isSpace() ? 0 : run + 1;
        if (run > LongRun)
            return true;
    }
    return false;
}

namespace {

// The text of `file`, read from `name`, or the error that says why there is none; with
// `reason`, a failure to open names the system's reason.
QString TextOf(const FileBytes& file, const QString& name, bool reason) {
    switch (file.status) {
    case ReadStatus::Read:
        return DecodeText(file.bytes);
    case ReadStatus::NotRegular:
        throw FrameworkError("Cannot open file " + name + ": not a regular file");
    case ReadStatus::TooLarge:
        throw FrameworkError("Cannot open file " + name + ": larger than 64 MiB");
    case ReadStatus::CannotOpen:
        break;
    }
    if (reason && !file.status.Reason().isEmpty())
        throw FrameworkError("Cannot open file " + name + ": " + file.status.Reason());
    throw FrameworkError("Cannot open file " + name);
}

} // namespace

QString ReadTextFile(const QString& path) {
    return TextOf(ReadRegularFile(path, MaxTextFileBytes), path, false);
}

namespace {

// Remembered because descriptor 0 is open again once /dev/null holds it, and a later check could
// not tell the difference.
bool standardInputClosed = false;

} // namespace

void ReserveStandardInput() {
    if (::fcntl(STDIN_FILENO, F_GETFD) >= 0 || errno != EBADF)
        return;
    // The lowest free descriptor is 0: /dev/null takes it.
    standardInputClosed = ::open("/dev/null", O_RDONLY | O_CLOEXEC) == STDIN_FILENO;
}

QString ReadTextInput(const QString& path) {
    if ((path.isEmpty() || path == QStringLiteral("-")) && standardInputClosed)
        throw FrameworkError("Cannot open file standard input: standard input is closed");
    if (path.isEmpty() || path == QStringLiteral("-"))
        return TextOf(ReadStream(STDIN_FILENO, MaxTextFileBytes), QStringLiteral("standard input"),
                      true);
    return TextOf(ReadRegularFile(path, MaxTextFileBytes), path, true);
}

void WriteTextFile(const QString& path, const QString& text) {
    QString lines = text;
    // Expects breaks as DecodeText leaves them, "\n" alone: a "\r\n" already in the text would
    // come out as "\r\r\n".
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    switch (ReplaceFile(path, lines.toUtf8())) {
    case ReplaceStatus::Replaced:
        return;
    case ReplaceStatus::CannotCreate:
    case ReplaceStatus::NotRegular:
        throw FrameworkError("Cannot create file " + path);
    case ReplaceStatus::WriteFailed:
        break;
    }
    throw FrameworkError("Failed to Save Stream");
}
