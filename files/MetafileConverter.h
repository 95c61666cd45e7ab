#pragma once

#include "MetafileHelper.h"

#include <QByteArray>
#include <QImage>

// Draws metafile content at its own size (at most MaxMetafileSide pixels a side) through
// SVG: EMF by libemf2svg, WMF by libwmf's SVG device, both rendered by Qt SVG. A null
// image when it cannot. The converters are old C code: run this only in the metafile
// helper process, never in the program itself. Needs a QGuiApplication (for fonts).
QImage ConvertMetafile(const QByteArray& bytes, MetafileKind kind);
