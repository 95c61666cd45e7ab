#pragma once

#include "platform/Graphic.h"

#include <QString>
#include <memory>

// The picture kind that the signature at the start of `bytes` plainly shows, as its usual
// extension: "bmp", "jpeg", "png", "gif", "ico", "emf" or "wmf"; empty when none does.
QString PictureKindBySignature(const QByteArray& bytes);

// Decodes picture file content `bytes` from a file named with `extension`. Content whose
// signature shows another supported kind than the extension names (a JPEG saved under a
// .bmp name) is read as that kind; content that no reader accepts fails with the
// extension's own error (FrameworkError, as DecodePicture).
std::unique_ptr<Graphic> DecodePictureOfAnyKind(const QByteArray& bytes, const QString& extension);
