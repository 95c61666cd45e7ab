#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

enum class MetafileKind { Enhanced, WindowsMetafile };

// Metafiles are drawn at their own size, up to this many pixels a side.
constexpr int MaxMetafileSide = 4096;

// Draws metafile content at its own size (at most MaxMetafileSide pixels a side). The conversion
// runs in the helper program SindrelMetafile beside this one, with limits on its
// processor time, memory and output; the window keeps handling its events meanwhile.
// Throws FrameworkError "Metafile is not valid" when the content is not valid or the
// helper crashes, runs out of time or breaks a limit.
QImage RenderMetafile(const QByteArray& bytes, MetafileKind kind);

// Runs the helper `program` on `bytes` with the helper's limits (5 s of processor time,
// 512 MB of memory, 10 s in all, an answer no larger than the largest picture) and
// returns its answer; nothing when it failed, crashed, broke a limit or could not start.
QByteArray RunMetafileHelper(const QString& program, const QByteArray& bytes, MetafileKind kind);
