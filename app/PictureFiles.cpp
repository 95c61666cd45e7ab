/*
 * Loads a picture by choosing the decoder from the file name's extension, and saves one by writing
 * out the bytes its Encode returns. Bitmaps and icons go through ReadImage, which limits their
 * size, while JPEG bytes go straight to JpegGraphic. Failures surface as FrameworkError.
 */
#include "PictureFiles.h"

#include "JpegGraphic.h"
#include "platform/Bitmap.h"
#include "platform/FrameworkError.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace {

// Pictures larger than this many pixels are refused as not valid.
constexpr qint64 MaxPixels = 64LL * 1024 * 1024;

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FrameworkError(("Cannot open file " + path).toStdString());
    return file.readAll();
}

// Decodes `bytes` with Qt's reader of `format`; a null image when they are not valid.
QImage ReadImage(const QByteArray& bytes, const char* format) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    // Keeps the reader to the named format, so a file with another kind's content under this
    // extension is not decoded as that kind.
    reader.setDecideFormatFromContent(false);
    // The size is asked for before the pixels are decoded, so an oversized picture is refused
    // without decoding it. The product is taken in 64 bits because two int sides could overflow;
    // 8192 × 8192 is exactly the limit and passes.
    const QSize size = reader.size();
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > MaxPixels)
        return {};
    return reader.read();
}

} // namespace

std::unique_ptr<Graphic> LoadPictureFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Only the last dot counts: "a.b.BMP" gives "BMP", compared as "bmp". The spelling as typed is
    // kept for the error message.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    const QString kind = extension.toLower();
    if (kind == QLatin1String("bmp")) {
        const QImage image = ReadImage(ReadFile(path), "BMP");
        if (image.isNull())
            throw FrameworkError("Bitmap image is not valid");
        return std::make_unique<Bitmap>(Bitmap::FromImage(image));
    }
    if (kind == QLatin1String("jpg") || kind == QLatin1String("jpeg"))
        return std::make_unique<JpegGraphic>(ReadFile(path));
    if (kind == QLatin1String("ico")) {
        QByteArray bytes = ReadFile(path);
        QImage image = ReadImage(bytes, "ICO");
        if (image.isNull())
            throw FrameworkError("Icon image is not valid");
        return std::make_unique<ImageGraphic>(std::move(bytes), std::move(image));
    }
    throw FrameworkError(("Unknown picture file extension (." + extension + ")").toStdString());
}

void SavePictureFile(const Graphic& graphic, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FrameworkError(("Cannot create file " + path).toStdString());
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false.
    file.write(graphic.Encode());
    if (!file.commit())
        throw FrameworkError(("Cannot create file " + path).toStdString());
}
