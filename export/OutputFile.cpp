/*
 * Makes the temporary files that stand in for output paths and turns a failed status into a
 * FrameworkError naming the path. One unique_ptr moves from creation through writing to
 * completion, so a throw on the way destroys the file object and its uncommitted temporary file
 * with it. Committing is left to the caller.
 */
#include "OutputFile.h"

#include "platform/FrameworkError.h"

QString ReplaceFailureMessage(const QString& path, const ReplaceStatus& status) {
    // Any status other than WriteFailed reads as a failure to create.
    const QString what = status == ReplaceStatus::WriteFailed
                             ? QStringLiteral("Cannot write file")
                             : QStringLiteral("Cannot create file");
    return QStringLiteral("%1 %2: %3").arg(what, path, status.Reason());
}

void ThrowIfWriteFailed(const WatchedReplacement& file) {
    const ReplaceStatus status = file.File().Status();
    if (status != ReplaceStatus::Replaced)
        throw FrameworkError(ReplaceFailureMessage(file.Path(), status));
}

std::unique_ptr<WatchedReplacement> CreateOutputFile(const QString& path) {
    auto file = std::make_unique<WatchedReplacement>(path);
    ThrowIfWriteFailed(*file);
    return file;
}

std::unique_ptr<WatchedReplacement> CompleteOutputFile(std::unique_ptr<WatchedReplacement> file) {
    if (const ReplaceStatus status = file->File().Complete(); status != ReplaceStatus::Replaced)
        throw FrameworkError(ReplaceFailureMessage(file->Path(), status));
    return file;
}

std::unique_ptr<WatchedReplacement> CompleteFile(const QString& path, QByteArrayView bytes) {
    auto file = CreateOutputFile(path);
    // The write is not checked here: CompleteOutputFile throws for a failed one.
    file->File().Write(bytes);
    return CompleteOutputFile(std::move(file));
}
