#include "MetafileConverter.h"

#include "LittleEndian.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace {

// The converter trusts the sizes and offsets written in the file; check that every
// record, and the header's description, lies inside the file before handing it over.
bool EnhancedMetafileFits(const QByteArray& bytes) {
    constexpr std::uint32_t HeaderRecord = 1;
    constexpr std::uint32_t EndOfFileRecord = 14;
    constexpr std::uint32_t Signature = 0x464D4520; // " EMF"
    if (bytes.size() < 88 || Le32(bytes, 0) != HeaderRecord || Le32(bytes, 40) != Signature)
        return false;
    const std::uint64_t headerSize = Le32(bytes, 4);
    const std::uint64_t descriptionChars = Le32(bytes, 60);
    const std::uint64_t descriptionOffset = Le32(bytes, 64);
    if (headerSize < 88 || headerSize > static_cast<std::uint64_t>(bytes.size()))
        return false;
    // The description is read up to its terminating zero: it must lie inside the header
    // record and end there. Without one, no offset may be given either.
    if (descriptionChars == 0 && descriptionOffset != 0)
        return false;
    if (descriptionChars > 0) {
        if (descriptionOffset < 88 || descriptionOffset + 2 * descriptionChars > headerSize)
            return false;
        bool terminated = false;
        for (std::uint64_t i = 0; i < descriptionChars && !terminated; ++i)
            terminated = Le16(bytes, static_cast<qsizetype>(descriptionOffset + 2 * i)) == 0;
        if (!terminated)
            return false;
    }
    for (std::uint64_t at = 0; at + 8 <= static_cast<std::uint64_t>(bytes.size());) {
        const std::uint32_t type = Le32(bytes, static_cast<qsizetype>(at));
        const std::uint64_t size = Le32(bytes, static_cast<qsizetype>(at + 4));
        if (size < 8 || size % 4 != 0 || at + size > static_cast<std::uint64_t>(bytes.size()))
            return false;
        if (type == EndOfFileRecord)
            return true;
        at += size;
    }
    return false;
}

QByteArray EnhancedToSvg(QByteArray bytes) {
    if (!EnhancedMetafileFits(bytes))
        return {};
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("svg");
    // EMF+ records (drawn only by the converter's less tried code) are left out.
    options.emfplus = false;
    options.svgDelimiter = true;
    char* svg = nullptr;
    size_t length = 0;
    const int ok =
        emf2svg(bytes.data(), static_cast<size_t>(bytes.size()), &svg, &length, &options);
    QByteArray result = ok && svg ? QByteArray(svg, static_cast<qsizetype>(length)) : QByteArray();
    std::free(svg);
    return result;
}

// The renderer sizes its buffers from the header: check that the header describes this
// file before handing it over, so that a lying header cannot make it allocate gigabytes.
bool WindowsMetafileHeaderFits(const QByteArray& bytes) {
    constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
    qsizetype header = bytes.size() >= 4 && Le32(bytes, 0) == PlaceableKey ? 22 : 0;
    if (bytes.size() < header + 18)
        return false;
    const std::uint32_t type = Le16(bytes, header);
    const std::uint32_t headerWords = Le16(bytes, header + 2);
    const std::uint64_t maxRecordBytes = 2ULL * Le32(bytes, header + 12);
    return (type == 1 || type == 2) && headerWords == 9 &&
           maxRecordBytes <= static_cast<std::uint64_t>(bytes.size());
}

QByteArray WindowsMetafileToSvg(QByteArray bytes) {
    if (!WindowsMetafileHeaderFits(bytes))
        return {};
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    QByteArray svg;
    wmfD_Rect bounds{};
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()),
                     static_cast<long>(bytes.size())) == wmf_E_None &&
        wmf_scan(api, 0, &bounds) == wmf_E_None) {
        wmf_svg_t* device = WMF_SVG_GetData(api);
        unsigned int width = 0;
        unsigned int height = 0;
        wmf_display_size(api, &width, &height, 96, 96);
        device->out = wmf_stream_create(api, nullptr);
        device->Description = const_cast<char*>("metafile");
        device->bbox = bounds;
        device->width = std::clamp(width, 1u, static_cast<unsigned>(MaxMetafileSide));
        device->height = std::clamp(height, 1u, static_cast<unsigned>(MaxMetafileSide));
        const bool played = wmf_play(api, 0, &bounds) == wmf_E_None;
        char* text = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api, device->out, &text, &length);
        if (played && text)
            svg = QByteArray(text, static_cast<qsizetype>(length));
        wmf_mem_close(api);
    }
    wmf_api_destroy(api); // frees everything the library allocated
    return svg;
}

} // namespace

QImage ConvertMetafile(const QByteArray& bytes, MetafileKind kind) {
    const QByteArray svg =
        kind == MetafileKind::Enhanced ? EnhancedToSvg(bytes) : WindowsMetafileToSvg(bytes);
    QSvgRenderer renderer(svg);
    const QSize size = renderer.defaultSize();
    if (svg.isEmpty() || !renderer.isValid() || size.isEmpty())
        return {};
    QImage image(size.boundedTo(QSize(MaxMetafileSide, MaxMetafileSide)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}
