#include "PictureFiles.h"

#include "ImageGraphic.h"
#include "JpegDecoder.h"
#include "LittleEndian.h"
#include "MetafileHelperProcess.h"
#include "PictureSignature.h"
#include "platform/Bitmap.h"
#include "platform/FrameworkError.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <cstdlib>

namespace {

// The size of the oldest BMP header, whose width and height are 16 bits wide.
constexpr std::uint32_t CoreHeaderBytes = 12;

// An uncompressed BMP must hold every row its header declares.
bool BmpComplete(const QByteArray& bytes) {
    if (bytes.size() < 14 + 4 + CoreHeaderBytes)
        return false;
    const std::uint32_t offset = Le32(bytes, 10);
    const std::uint32_t headerBytes = Le32(bytes, 14);
    std::int32_t width = 0;
    std::int32_t height = 0;
    unsigned bits = 0;
    if (headerBytes == CoreHeaderBytes) {
        width = static_cast<std::int32_t>(Le16(bytes, 18));
        height = static_cast<std::int32_t>(Le16(bytes, 20));
        bits = Le16(bytes, 24);
    } else {
        if (bytes.size() < 54)
            return false;
        // Every other header starts with the 40-byte one; a shorter one is the reader's to refuse.
        if (headerBytes < 40)
            return true;
        width = static_cast<std::int32_t>(Le32(bytes, 18));
        height = static_cast<std::int32_t>(Le32(bytes, 22));
        bits = Le16(bytes, 28);
        const std::uint32_t compression = Le32(bytes, 30);
        if (compression != 0 && compression != 3)
            return true; // run-length data has no fixed size; the reader checks it
    }
    // 64-bit arithmetic with overflow checks: the header's numbers are the file's to choose.
    const auto absWidth = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(width)));
    const auto absHeight = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(height)));
    const std::uint64_t rowBytes = ((absWidth * bits + 31) / 32) * 4;
    std::uint64_t pixelBytes = 0;
    std::uint64_t end = 0;
    if (__builtin_mul_overflow(rowBytes, absHeight, &pixelBytes) ||
        __builtin_add_overflow(offset, pixelBytes, &end))
        return false;
    return end <= static_cast<std::uint64_t>(bytes.size());
}

// No picture the readers accept needs a larger file: Qt's readers refuse images beyond
// 128 MB of pixels and the JPEG reader beyond 64 million pixels.
constexpr qint64 MaxPictureFileBytes = 128LL * 1024 * 1024;

// The file's bytes. A file that is not a regular one, or is larger than any picture,
// gives the reader nothing to read, so it fails with its kind's own error.
QByteArray ReadFile(const QString& path) {
    FileBytes file = ReadRegularFile(path, MaxPictureFileBytes);
    if (file.status == ReadStatus::CannotOpen)
        throw FrameworkError("Cannot open file " + path);
    return std::move(file.bytes);
}

// Decodes `bytes` with Qt's reader of `format`; a null image when they are not valid.
QImage ReadImage(const QByteArray& bytes, const char* format) {
    QBuffer buffer;
    buffer.setData(bytes);
    // The reader refuses pictures beyond its allocation limit instead of allocating them.
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

bool IsPictureKind(const QString& extension) {
    static const QStringList kinds = {"bmp", "jpg", "jpeg", "ico", "emf", "wmf", "png", "gif"};
    return kinds.contains(extension.toLower());
}

// A picture read by one of Qt's readers, kept as the bytes it was read from.
std::unique_ptr<Graphic> ReadImageGraphic(const QByteArray& bytes, const char* format,
                                          const char* invalid) {
    QImage image = ReadImage(bytes, format);
    if (image.isNull())
        throw FrameworkError(invalid);
    return std::make_unique<ImageGraphic>(bytes, std::move(image));
}

// The graphic's pixels as a PNG file: a bitmap with its colour table, any other kind as
// drawn. Nothing is lost either way.
QByteArray EncodePng(const Graphic& graphic) {
    QImage image;
    if (const auto* bitmap = dynamic_cast<const Bitmap*>(&graphic)) {
        image = bitmap->Image();
    } else {
        image = QImage(graphic.Width(), graphic.Height(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        graphic.Draw(painter, image.rect());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(image))
        return {};
    return bytes;
}

} // namespace

PictureFileContent ReadPictureFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    if (!IsPictureKind(extension))
        throw FrameworkError("Unknown picture file extension (." + extension + ")");
    return {ReadFile(path), extension};
}

std::unique_ptr<Graphic> LoadPictureFile(const QString& path) {
    const PictureFileContent content = ReadPictureFile(path);
    return DecodePictureOfAnyKind(content.bytes, content.extension);
}

namespace {

std::optional<MetafileKind> MetafileKindNamed(const QString& kind) {
    if (kind.compare(QLatin1String("emf"), Qt::CaseInsensitive) == 0)
        return MetafileKind::Enhanced;
    if (kind.compare(QLatin1String("wmf"), Qt::CaseInsensitive) == 0)
        return MetafileKind::WindowsMetafile;
    return std::nullopt;
}

} // namespace

std::optional<MetafileKind> MetafileKindToDraw(const PictureFileContent& content) {
    if (content.bytes.isEmpty())
        return std::nullopt;
    // The signature decides first, as DecodePictureOfAnyKind does.
    const QString signatureKind = PictureKindBySignature(content.bytes);
    return signatureKind.isEmpty() ? MetafileKindNamed(content.extension)
                                   : MetafileKindNamed(signatureKind);
}

std::unique_ptr<Graphic> GraphicFromMetafileAnswer(const PictureFileContent& content,
                                                   MetafileKind kind, const QByteArray& answer) {
    try {
        return std::make_unique<ImageGraphic>(content.bytes, MetafileImage(answer));
    } catch (const FrameworkError&) {
        if (MetafileKindNamed(content.extension) == kind)
            throw;
        // Not that kind after all: the extension's reader decides and reports.
        return DecodePicture(content.bytes, content.extension);
    }
}

std::unique_ptr<Graphic> DecodePicture(const QByteArray& bytes, const QString& extension) {
    const QString kind = extension.toLower();
    if (kind == QLatin1String("bmp")) {
        const QImage image = BmpComplete(bytes) ? ReadImage(bytes, "BMP") : QImage();
        if (image.isNull())
            throw FrameworkError("Bitmap image is not valid");
        return std::make_unique<Bitmap>(Bitmap::FromImage(image));
    }
    if (kind == QLatin1String("jpg") || kind == QLatin1String("jpeg"))
        return std::make_unique<ImageGraphic>(bytes, DecodeJpeg(bytes));
    if (kind == QLatin1String("ico"))
        return ReadImageGraphic(bytes, "ICO", "Icon image is not valid");
    if (kind == QLatin1String("png"))
        return ReadImageGraphic(bytes, "PNG", "PNG image is not valid");
    if (kind == QLatin1String("gif"))
        return ReadImageGraphic(bytes, "GIF", "GIF image is not valid");
    if (kind == QLatin1String("emf"))
        return std::make_unique<ImageGraphic>(bytes, RenderMetafile(bytes, MetafileKind::Enhanced));
    if (kind == QLatin1String("wmf"))
        return std::make_unique<ImageGraphic>(bytes,
                                              RenderMetafile(bytes, MetafileKind::WindowsMetafile));
    throw FrameworkError("Unknown picture file extension (." + extension + ")");
}

void SavePictureFile(const Graphic& graphic, const QString& path) {
    const bool png =
        QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    const QByteArray bytes = png ? EncodePng(graphic) : graphic.Encode();
    if ((png && bytes.isEmpty()) || ReplaceFile(path, bytes) != ReplaceStatus::Replaced)
        throw FrameworkError("Cannot create file " + path);
}
