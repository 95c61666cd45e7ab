#include "PictureSignature.h"

#include "PictureFiles.h"
#include "platform/FrameworkError.h"

namespace {

bool HasAt(const QByteArray& bytes, qsizetype at, QByteArrayView signature) {
    return bytes.size() >= at + signature.size() &&
           QByteArrayView(bytes).sliced(at, signature.size()) == signature;
}

// One name per reader: both JPEG extensions read alike.
QString ReaderOf(const QString& extension) {
    const QString kind = extension.toLower();
    return kind == QLatin1String("jpg") ? QStringLiteral("jpeg") : kind;
}

} // namespace

QString PictureKindBySignature(const QByteArray& bytes) {
    if (HasAt(bytes, 0, "BM"))
        return QStringLiteral("bmp");
    if (HasAt(bytes, 0, "\xFF\xD8\xFF"))
        return QStringLiteral("jpeg");
    if (HasAt(bytes, 0, "\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    if (HasAt(bytes, 0, "GIF87a") || HasAt(bytes, 0, "GIF89a"))
        return QStringLiteral("gif");
    if (HasAt(bytes, 0, QByteArrayView("\x00\x00\x01\x00", 4)))
        return QStringLiteral("ico");
    // The header record (type 1) with " EMF" at offset 40.
    if (HasAt(bytes, 0, QByteArrayView("\x01\x00\x00\x00", 4)) && HasAt(bytes, 40, " EMF"))
        return QStringLiteral("emf");
    // The placeable header's key, or a plain header: type 1 or 2, 9 words, version 1 or 3.
    if (HasAt(bytes, 0, "\xD7\xCD\xC6\x9A"))
        return QStringLiteral("wmf");
    for (const char* plain : {"\x01\x00\x09\x00\x00\x01", "\x01\x00\x09\x00\x00\x03",
                              "\x02\x00\x09\x00\x00\x01", "\x02\x00\x09\x00\x00\x03"}) {
        if (HasAt(bytes, 0, QByteArrayView(plain, 6)))
            return QStringLiteral("wmf");
    }
    return {};
}

std::unique_ptr<Graphic> DecodePictureOfAnyKind(const QByteArray& bytes, const QString& extension) {
    const QString signatureKind = PictureKindBySignature(bytes);
    if (!signatureKind.isEmpty() && signatureKind != ReaderOf(extension)) {
        try {
            return DecodePicture(bytes, signatureKind);
        } catch (const FrameworkError&) {
            // Not that kind after all: the extension's reader decides and reports.
        }
    }
    return DecodePicture(bytes, extension);
}
