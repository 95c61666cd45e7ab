#include "MetafileRenderer.h"

#include "MetafileHelper.h"
#include "platform/FrameworkError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <sys/resource.h>

namespace {

// The helper's limits: processor time, memory and wall time. A normal metafile takes a
// small part of each.
constexpr rlim_t CpuSeconds = 5;
constexpr rlim_t MemoryBytes = 512ULL * 1024 * 1024;
constexpr int WallMilliseconds = 10000;

// Runs in the helper's process between fork and exec: only calls safe there.
void LimitHelper() {
    const rlimit cpu{CpuSeconds,
                     CpuSeconds + 1}; // past the first, SIGXCPU; past the second, SIGKILL
    ::setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0}; // a crash leaves no core file behind
    ::setrlimit(RLIMIT_CORE, &noCore);
#ifndef __SANITIZE_ADDRESS__
    const rlimit memory{MemoryBytes, MemoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
}

// The helper's environment. A sanitized build reserves terabytes of address space, so
// there the sanitizer's own limit on resident memory stands in for the address-space one.
QProcessEnvironment HelperEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef __SANITIZE_ADDRESS__
    QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!options.isEmpty())
        options += QLatin1Char(':');
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options + QStringLiteral("hard_rss_limit_mb=%1").arg(MemoryBytes >> 20));
#endif
    return environment;
}

} // namespace

QByteArray RunMetafileHelper(const QString& program, const QByteArray& bytes, MetafileKind kind) {
    QProcess helper;
    helper.setProgram(program);
    helper.setArguments({MetafileKindArgument(kind)});
    helper.setProcessEnvironment(HelperEnvironment());
    helper.setChildProcessModifier(LimitHelper);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QByteArray answer;
    bool failed = false;
    QEventLoop loop;
    QObject::connect(&helper, &QProcess::readyReadStandardOutput, &loop, [&] {
        answer += helper.readAllStandardOutput();
        if (answer.size() > MaxMetafileAnswerBytes) {
            failed = true;
            helper.kill();
        }
    });
    QObject::connect(&helper, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&helper, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failed = true;
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &helper, [&] {
        failed = true;
        helper.kill();
    });

    // Window events are handled while the helper works.
    helper.start(QIODevice::ReadWrite);
    helper.write(bytes);
    helper.closeWriteChannel();
    deadline.start(WallMilliseconds);
    // Sleeps until the helper ends or a window event arrives: the window repaints and
    // answers input meanwhile. Quitting the program ends this loop too.
    if (!failed && helper.state() != QProcess::NotRunning)
        loop.exec();
    if (helper.state() != QProcess::NotRunning) {
        failed = true;
        helper.kill();
        helper.waitForFinished();
    }
    answer += helper.readAllStandardOutput();
    if (failed || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return {};
    return answer;
}

QImage RenderMetafile(const QByteArray& bytes, MetafileKind kind) {
    // Nothing is no metafile: no helper is started for it.
    if (bytes.isEmpty())
        throw FrameworkError("Metafile is not valid");
    const QString helper =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + MetafileHelperName;
    const QImage image = ImageFromHelperAnswer(RunMetafileHelper(helper, bytes, kind));
    if (image.isNull())
        throw FrameworkError("Metafile is not valid");
    return image;
}
