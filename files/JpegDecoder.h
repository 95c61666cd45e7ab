#pragma once

#include <QByteArray>
#include <QImage>

// Decodes JPEG file content with libjpeg-turbo. Throws FrameworkError "JPEG error #<n>"
// with the decoder's message number when it cannot.
QImage DecodeJpeg(const QByteArray& bytes);
