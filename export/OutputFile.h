#pragma once

#include "RemoveOnSignal.h"
#include "platform/ReplaceFile.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

// "Cannot create file <path>: <reason>" or "Cannot write file <path>: <reason>".
QString ReplaceFailureMessage(const QString& path, const ReplaceStatus& status);

// Throws FrameworkError with the ReplaceFailureMessage once any write to `file` failed.
void ThrowIfWriteFailed(const WatchedReplacement& file);

// A new WatchedReplacement of `path`. Throws FrameworkError with the ReplaceFailureMessage
// when it cannot be made.
std::unique_ptr<WatchedReplacement> CreateOutputFile(const QString& path);

// Completes `file`, ready to be committed over its path. Throws FrameworkError with the
// ReplaceFailureMessage when a write, the sync or the close failed.
std::unique_ptr<WatchedReplacement> CompleteOutputFile(std::unique_ptr<WatchedReplacement> file);

// `bytes` in a complete temporary file, ready to be committed over `path`. Throws
// FrameworkError with the ReplaceFailureMessage when it cannot be written.
std::unique_ptr<WatchedReplacement> CompleteFile(const QString& path, QByteArrayView bytes);
