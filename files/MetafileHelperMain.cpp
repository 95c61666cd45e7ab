// SindrelMetafile: the helper that converts one metafile for Sindrel, kept out of the
// program's own process because the converters are old C code fed untrusted files.
// Usage: SindrelMetafile emf|wmf, the metafile on standard input; the answer (see
// MetafileHelper.h) on standard output. Exit status 0 when a picture was sent.
#include "MetafileHelper.h"
#include "platform/WriteAll.h"

#include <QGuiApplication>
#include <cerrno>
#include <unistd.h>

namespace {

// No metafile the program sends is larger than a picture file may be.
constexpr qsizetype MaxInputBytes = 128LL * 1024 * 1024;

// Standard input to its end, or at most MaxInputBytes of it.
QByteArray ReadInput() {
    QByteArray bytes;
    char chunk[65536];
    while (bytes.size() < MaxInputBytes) {
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        bytes.append(chunk, count);
    }
    return bytes;
}

} // namespace

int main(int argc, char* argv[]) {
    // Drawing text needs the font database of a GUI application; it never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const std::optional<MetafileKind> kind =
        arguments.size() == 2 ? MetafileKindOf(arguments[1]) : std::nullopt;
    if (!kind)
        return 2;
    const QByteArray answer = MetafileHelperAnswer(ReadInput(), *kind);
    return !answer.isEmpty() && WriteAll(STDOUT_FILENO, answer) == 0 ? 0 : 1;
}
