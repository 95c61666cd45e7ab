// Start of the fuzzers whose readers need a Qt application (pictures, metafiles): one
// offscreen application, and Qt's messages dropped. Hostile input makes Qt warn on nearly
// every run (the icon reader alone printed millions of "QBuffer::seek: Invalid pos"
// lines), which slows the fuzzer and buries its own report. A fatal message still shows,
// as Qt aborts right after it.
#include <QGuiApplication>
#include <cstdio>

namespace {

void DropAllButFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qInstallMessageHandler(DropAllButFatal);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}
