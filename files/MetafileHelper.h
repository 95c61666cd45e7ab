#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

enum class MetafileKind { Enhanced, WindowsMetafile };

// Metafiles are drawn at their own size, up to this many pixels a side.
constexpr int MaxMetafileSide = 4096;

// The metafile helper program: its file name beside the program, and what passes
// between the two. The program sends the metafile's bytes on the helper's standard
// input, with the kind ("emf" or "wmf") as its only argument; the helper answers on its
// standard output.

// The helper's file name, found in the program's own folder.
inline const QString MetafileHelperName = QStringLiteral("SindrelMetafile");

// The largest answer: the header and the largest picture.
constexpr qint64 MaxMetafileAnswerBytes = 8 + 4LL * MaxMetafileSide * MaxMetafileSide;

// The helper's whole work, from the metafile's bytes to its answer: the picture's width
// and height (unsigned 32-bit little-endian) followed by its pixels (ARGB32
// premultiplied, rows top to bottom), or nothing when the metafile is not valid.
QByteArray MetafileHelperAnswer(const QByteArray& metafile, MetafileKind kind);

// The picture in an answer; a null image for nothing or for an answer whose size does
// not match its header.
QImage ImageFromHelperAnswer(const QByteArray& answer);

// The argument naming `kind`, and the kind an argument names (none for anything else).
QString MetafileKindArgument(MetafileKind kind);
std::optional<MetafileKind> MetafileKindOf(const QString& argument);
