#pragma once

#include <QByteArray>
#include <QImage>

enum class MetafileKind { Enhanced, WindowsMetafile };

// Metafiles are drawn at their own size, up to this many pixels a side.
constexpr int MaxMetafileSide = 4096;

// Draws metafile content at its own size (at most MaxMetafileSide pixels a side). The conversion
// runs in the helper program SindrelMetafile beside this one, with limits on its
// processor time, memory and output; the window keeps handling its events meanwhile.
// Throws FrameworkError "Metafile is not valid" when the content is not valid or the
// helper crashes, runs out of time or breaks a limit.
QImage RenderMetafile(const QByteArray& bytes, MetafileKind kind);
