#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// `image` as a file of `format` ("BMP", "JPEG", "PNG"...) holds it, written by Qt.
inline QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
