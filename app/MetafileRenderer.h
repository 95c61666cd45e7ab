#pragma once

#include <QByteArray>
#include <QImage>

enum class MetafileKind { Enhanced, WindowsMetafile };

// Draws metafile content at its own size (at most 4096 pixels a side) through SVG: EMF
// by libemf2svg, WMF by libwmf's SVG device, both rendered by Qt SVG. Throws
// FrameworkError "Metafile is not valid" when it cannot.
QImage RenderMetafile(const QByteArray& bytes, MetafileKind kind);
