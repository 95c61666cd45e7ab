#pragma once

#include "MetafileHelper.h"
#include "platform/Graphic.h"

#include <QString>
#include <memory>
#include <optional>

// Reads the picture file at `path` as the kind its extension names (bmp, jpg, jpeg, ico,
// emf, wmf, png, gif; any letter case), or as the other kind its content's signature shows.
// Throws FrameworkError with the extension kind's message when the extension is
// unknown, the file cannot be opened or no reader accepts its content (a file that is
// not a regular one, or is over 128 MiB, counts as content no reader accepts).
std::unique_ptr<Graphic> LoadPictureFile(const QString& path);

// A picture file as read for decoding.
struct PictureFileContent {
    QByteArray bytes;
    QString extension; // as the file's name has it
};

// Reads the picture file at `path`. Throws FrameworkError as LoadPictureFile does for an
// unknown extension or a file that cannot be opened.
PictureFileContent ReadPictureFile(const QString& path);
// The kind of metafile the helper draws `content` as, or none when another reader
// decodes it (or it is empty, which is no metafile without asking the helper).
std::optional<MetafileKind> MetafileKindToDraw(const PictureFileContent& content);
// The picture from the helper's `answer` for `content` drawn as `kind`. When the helper
// gave no picture, content whose extension names another kind is decoded as that kind,
// as LoadPictureFile would; otherwise throws FrameworkError "Metafile is not valid".
std::unique_ptr<Graphic> GraphicFromMetafileAnswer(const PictureFileContent& content,
                                                   MetafileKind kind, const QByteArray& answer);

// Decodes the picture file content `bytes` as the kind its extension `extension` names
// (any letter case). Throws FrameworkError as LoadPictureFile does.
std::unique_ptr<Graphic> DecodePicture(const QByteArray& bytes, const QString& extension);

// Writes `graphic` to `path` in its own kind, or as PNG when the name ends in ".png" (any
// letter case), replacing an existing file only once the
// new one is complete and on the disk. Throws FrameworkError "Cannot create file <path>"
// when the target is not a regular file or any step of the write fails (the old file
// is then untouched).
void SavePictureFile(const Graphic& graphic, const QString& path);
