#pragma once

#include "platform/Graphic.h"

#include <QString>
#include <memory>

// Reads the picture file at `path` as the kind its extension names (bmp, jpg, jpeg, ico,
// emf, wmf; any letter case). Throws FrameworkError with the kind's message when the
// extension is unknown, the file cannot be opened or its content is not valid (a file
// that is not a regular one, or is over 128 MiB, counts as content that is not valid).
std::unique_ptr<Graphic> LoadPictureFile(const QString& path);

// Decodes the picture file content `bytes` as the kind its extension `extension` names
// (any letter case). Throws FrameworkError as LoadPictureFile does.
std::unique_ptr<Graphic> DecodePicture(const QByteArray& bytes, const QString& extension);

// Writes `graphic` to `path` in its own kind, replacing an existing file only once the
// new one is complete and on the disk. Throws FrameworkError "Cannot create file <path>"
// when the target is not a regular file or any step of the write fails (the old file
// is then untouched).
void SavePictureFile(const Graphic& graphic, const QString& path);
