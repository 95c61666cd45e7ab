/*
 * Packs a converted picture into bytes for the helper's output and unpacks it at the receiving
 * end. Both directions must keep to one layout: eight header bytes, then rows of four bytes a
 * pixel without padding. Failure is an empty array one way and a null image the other. The kind
 * travels apart from the picture, as a word both argument functions must spell alike.
 */
#include "MetafileHelper.h"

#include "MetafileConverter.h"

#include <QtEndian>
#include <cstring>

QByteArray MetafileHelperAnswer(const QByteArray& metafile, MetafileKind kind) {
    const QImage image =
        ConvertMetafile(metafile, kind).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A failed conversion stays null through the format change, so one check covers both.
    if (image.isNull())
        return {};
    const auto rowBytes = static_cast<qsizetype>(image.width()) * 4;
    QByteArray answer(8 + rowBytes * image.height(), Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(image.width()), answer.data());
    qToLittleEndian<quint32>(static_cast<quint32>(image.height()), answer.data() + 4);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(answer.data() + 8 + rowBytes * y, image.constScanLine(y),
                    static_cast<size_t>(rowBytes));
    return answer;
}

QImage ImageFromHelperAnswer(const QByteArray& answer) {
    if (answer.size() < 8)
        return {};
    const quint32 width = qFromLittleEndian<quint32>(answer.constData());
    const quint32 height = qFromLittleEndian<quint32>(answer.constData() + 4);
    // The sides are bounded before they are multiplied, and the size must match exactly: 2 by 3
    // pixels need 8 + 2 * 3 * 4 = 32 bytes.
    if (width == 0 || height == 0 || width > MaxMetafileSide || height > MaxMetafileSide ||
        answer.size() != 8 + static_cast<qsizetype>(width) * height * 4)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const auto rowBytes = static_cast<qsizetype>(width) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), answer.constData() + 8 + rowBytes * y,
                    static_cast<size_t>(rowBytes));
    return image;
}

QString MetafileKindArgument(MetafileKind kind) {
    return kind == MetafileKind::Enhanced ? QStringLiteral("emf") : QStringLiteral("wmf");
}

std::optional<MetafileKind> MetafileKindOf(const QString& argument) {
    if (argument == QLatin1String("emf"))
        return MetafileKind::Enhanced;
    if (argument == QLatin1String("wmf"))
        return MetafileKind::WindowsMetafile;
    return std::nullopt;
}
