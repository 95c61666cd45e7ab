#pragma once

#include "platform/Graphic.h"

#include <QString>
#include <memory>

// Reads the picture file at `path` as the kind its extension names (bmp, jpg, jpeg, ico,
// emf, wmf; any letter case). Throws FrameworkError with the kind's message when the
// extension is unknown, the file cannot be opened or its content is not valid.
std::unique_ptr<Graphic> LoadPictureFile(const QString& path);

// Writes `graphic` to `path` in its own kind, replacing an existing file only once the
// new one is complete. Throws FrameworkError "Cannot create file <path>".
void SavePictureFile(const Graphic& graphic, const QString& path);
