#include "MetafileHelperProcess.h"

#include "MetafileHelper.h"
#include "platform/FrameworkError.h"

#include <QCoreApplication>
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

// Starts `helper` on `bytes` with the helper's limits.
void StartHelper(QProcess& helper, const QString& program, const QByteArray& bytes,
                 MetafileKind kind) {
    helper.setProgram(program);
    helper.setArguments({MetafileKindArgument(kind)});
    helper.setProcessEnvironment(HelperEnvironment());
    helper.setChildProcessModifier(LimitHelper);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QIODevice::ReadWrite);
    helper.write(bytes);
    helper.closeWriteChannel();
}

// Whether a helper that has ended answered in full.
bool AnsweredInFull(const QProcess& helper) {
    return helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

} // namespace

QString MetafileHelperPath() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + MetafileHelperName;
}

MetafileHelperJob::MetafileHelperJob(const QString& program, const QByteArray& bytes,
                                     MetafileKind kind) {
    connect(&helper_, &QProcess::readyReadStandardOutput, this, [this] {
        answer_ += helper_.readAllStandardOutput();
        if (answer_.size() > MaxMetafileAnswerBytes)
            Fail();
    });
    connect(&helper_, &QProcess::finished, this, [this] {
        answer_ += helper_.readAllStandardOutput();
        if (!AnsweredInFull(helper_))
            failed_ = true;
        End();
    });
    connect(&helper_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failed_ = true;
            End();
        }
    });
    deadline_.StartAt(AppClock().Now() + std::chrono::milliseconds(WallMilliseconds),
                      [this] { Fail(); });
    StartHelper(helper_, program, bytes, kind);
}

MetafileHelperJob::~MetafileHelperJob() {
    deadline_.Stop();
    ended_ = true;
    if (helper_.state() != QProcess::NotRunning) {
        helper_.kill();
        helper_.waitForFinished();
    }
}

void MetafileHelperJob::Fail() {
    failed_ = true;
    // Its end comes through `finished`.
    if (helper_.state() != QProcess::NotRunning)
        helper_.kill();
    else
        End();
}

void MetafileHelperJob::End() {
    if (ended_)
        return;
    ended_ = true;
    deadline_.Stop();
    // From the event loop, never from inside the constructor.
    QMetaObject::invokeMethod(
        this, [this] { emit Finished(failed_ ? QByteArray() : answer_); }, Qt::QueuedConnection);
}

QByteArray RunMetafileHelper(const QString& program, const QByteArray& bytes, MetafileKind kind) {
    QProcess helper;
    StartHelper(helper, program, bytes, kind);
    if (!helper.waitForStarted())
        return {};
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(WallMilliseconds);
    QByteArray answer;
    while (helper.state() != QProcess::NotRunning) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || answer.size() > MaxMetafileAnswerBytes) {
            helper.kill();
            helper.waitForFinished();
            return {};
        }
        helper.waitForReadyRead(static_cast<int>(left.count()));
        answer += helper.readAllStandardOutput();
    }
    answer += helper.readAllStandardOutput();
    if (!AnsweredInFull(helper) || answer.size() > MaxMetafileAnswerBytes)
        return {};
    return answer;
}

QImage MetafileImage(const QByteArray& answer) {
    const QImage image = ImageFromHelperAnswer(answer);
    if (image.isNull())
        throw FrameworkError("Metafile is not valid");
    return image;
}

QImage RenderMetafile(const QByteArray& bytes, MetafileKind kind) {
    // Nothing is no metafile: no helper is started for it.
    if (bytes.isEmpty())
        throw FrameworkError("Metafile is not valid");
    return MetafileImage(RunMetafileHelper(MetafileHelperPath(), bytes, kind));
}
