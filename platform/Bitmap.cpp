/*
 * Keeps a picture in memory as either palette indexes, one byte a pixel, or 32-bit RGB, and
 * resizes, fills, draws and encodes it as a BMP file. The pixels live in store_, which may hold
 * more rows than the picture's height_: the spare rows make growth cheap, and their content means
 * nothing until Resize whitens them. Code that reads pixels must therefore go by width_ and
 * height_, not by the size of store_. Colours pass through StoredValue, which gives the palette
 * index or RGB value to write into a row.
 */
#include "Bitmap.h"

#include "FrameworkError.h"

#include <QDataStream>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>

Bitmap::Bitmap(int bitsPerPixel, QList<QRgb> palette)
    : bitsPerPixel_(bitsPerPixel), palette_(std::move(palette)) {}

Bitmap Bitmap::FromImage(const QImage& image) {
    Bitmap bitmap;
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        const QImage indexed = image.convertToFormat(QImage::Format_Indexed8);
        const qsizetype colours = image.colorCount();
        // The depth matters only to the encoded file, as the store uses a byte a pixel anyway. It
        // comes from the source's colour count: 2 colours give 1 bit, 3 to 16 give 4, and 17 or
        // more give 8.
        bitmap.bitsPerPixel_ = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
        bitmap.palette_ = indexed.colorTable();
        bitmap.store_ = indexed;
    } else {
        bitmap.store_ = image.convertToFormat(QImage::Format_RGB32);
    }
    bitmap.width_ = bitmap.store_.width();
    bitmap.height_ = bitmap.store_.height();
    return bitmap;
}

void Bitmap::SetWidth(int width) {
    Resize(std::max(width, 0), height_);
}

void Bitmap::SetHeight(int height) {
    Resize(width_, std::max(height, 0));
}

void Bitmap::Resize(int width, int height) {
    const uint white = StoredValue(White);
    const bool sameWidth = width == width_;
    // Shrinking also ends here and only lowers height_, leaving old pixels in the rows below.
    // Going from 10 rows to 4 and then to 6 must whiten rows 4 and 5 again, or the old picture
    // would reappear.
    if (sameWidth && height <= store_.height()) {
        // Rows already reserved: the new ones only need to be made white.
        for (int y = height_; y < height; ++y) {
            uchar* row = store_.scanLine(y);
            if (IsPaletted())
                std::memset(row, static_cast<int>(white), static_cast<size_t>(width));
            else
                std::fill_n(reinterpret_cast<QRgb*>(row), width, white);
        }
        height_ = height;
        return;
    }
    // Reserve rows ahead (doubling) when growing in height, so row-by-row growth
    // copies the picture only a logarithmic number of times.
    const int rows = sameWidth ? std::max(height, store_.height() * 2) : height;
    // With either side zero there is no store and only the size is remembered, so width and height
    // can be set one after the other.
    QImage grown;
    if (width > 0 && rows > 0) {
        grown = QImage(width, rows, IsPaletted() ? QImage::Format_Indexed8 : QImage::Format_RGB32);
        // Thrown before any member changes, so the bitmap keeps its old size and pixels.
        if (grown.isNull())
            throw FrameworkError("Out of system resources");
        if (IsPaletted())
            grown.setColorTable(palette_);
        grown.fill(white);
        // Counts from height_ rather than the old store's rows, so stale spare rows are not
        // carried over the white fill.
        const int keepRows = std::min(height, height_);
        // Zero when the old width was zero; the loop then never touches the old store, which has
        // no rows to read even if height_ is positive.
        const qsizetype keepBytes =
            static_cast<qsizetype>(std::min(width, width_)) * (IsPaletted() ? 1 : 4);
        for (int y = 0; keepBytes > 0 && y < keepRows; ++y)
            std::memcpy(grown.scanLine(y), store_.constScanLine(y), static_cast<size_t>(keepBytes));
    }
    store_ = grown;
    width_ = width;
    height_ = height;
}

uint Bitmap::StoredValue(Colour colour) const {
    if (!IsPaletted())
        return ToQRgb(colour);
    // Remembers the last colour looked up, so repeated fills in one colour search the palette
    // once. Code that changes palette_ later must also drop this entry, or a stale index is
    // returned.
    if (colour == cachedColour_)
        return cachedValue_;
    // Nearest palette colour by Euclidean distance in RGB; ties go to the lower index.
    int best = 0;
    int bestDistance = INT32_MAX;
    for (int i = 0; i < palette_.size(); ++i) {
        const int dr = qRed(palette_[i]) - RedOf(colour);
        const int dg = qGreen(palette_[i]) - GreenOf(colour);
        const int db = qBlue(palette_[i]) - BlueOf(colour);
        // With channels from 0 to 255 this is at most 3 * 255 * 255 = 195075, well within an int.
        // The strict comparison below is what keeps the lower index on a tie.
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    cachedColour_ = colour;
    cachedValue_ = static_cast<uint>(best);
    return cachedValue_;
}

void Bitmap::FillRect(int x, int y, int width, int height, Colour colour) {
    // The rectangle is clipped to the picture: x = -5 with width 10 fills columns 0 to 4. An empty
    // or negative size leaves left >= right or top >= bottom and draws nothing.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // Widen to 64 bits: a far-off cursor plus a width must not overflow.
    const int right =
        static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, width_));
    const int bottom =
        static_cast<int>(std::min<long long>(static_cast<long long>(y) + height, height_));
    if (left >= right || top >= bottom)
        return;
    const uint value = StoredValue(colour);
    for (int row = top; row < bottom; ++row) {
        uchar* line = store_.scanLine(row);
        if (IsPaletted())
            std::memset(line + left, static_cast<int>(value), static_cast<size_t>(right - left));
        else
            std::fill(reinterpret_cast<QRgb*>(line) + left, reinterpret_cast<QRgb*>(line) + right,
                      value);
    }
}

Colour Bitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return White;
    const uchar* line = store_.constScanLine(y);
    // value() yields 0 for an index beyond the palette's end, where operator[] would read out of
    // range.
    return FromQRgb(IsPaletted() ? palette_.value(line[x])
                                 : reinterpret_cast<const QRgb*>(line)[x]);
}

QImage Bitmap::Image() const {
    if (width_ == 0 || height_ == 0)
        return {};
    // Built over store_'s memory without sharing its ownership, so a caller must copy the result
    // to keep it past a resize or the bitmap's life. Passing height_ hides the spare rows.
    QImage view(store_.constBits(), width_, height_, store_.bytesPerLine(), store_.format());
    if (IsPaletted())
        view.setColorTable(palette_);
    return view;
}

void Bitmap::Draw(QPainter& painter, const QRect& exposed) const {
    const QRect area = exposed & QRect(0, 0, width_, height_);
    if (area.isEmpty())
        return;
    // Convert only the exposed part: a tall code image stays cheap to repaint.
    painter.drawImage(area.topLeft(), Image().copy(area).convertToFormat(QImage::Format_RGB32));
}

QByteArray Bitmap::Encode() const {
    const int bits = IsPaletted() ? bitsPerPixel_ : 24;
    const std::uint32_t colours = IsPaletted() ? (1u << bits) : 0;
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, which round up to
    // 12 bytes.
    const std::uint64_t rowBytes = ((static_cast<std::uint64_t>(width_) * bits + 31) / 32) * 4;
    const std::uint64_t pixelBytes64 = rowBytes * static_cast<std::uint64_t>(height_);
    // File header, info header and colour table: 54 bytes at 24 bits, 62 at 1 bit, 1078 at 8 bits.
    const std::uint32_t offset = 14 + 40 + colours * 4;
    // The file's sizes are 32-bit numbers: a larger picture cannot be a BMP file.
    if (offset + pixelBytes64 > UINT32_MAX)
        throw FrameworkError("Out of system resources");
    const auto pixelBytes = static_cast<std::uint32_t>(pixelBytes64);
    QByteArray out;
    {
        QDataStream stream(&out, QIODeviceBase::WriteOnly);
        stream.setByteOrder(QDataStream::LittleEndian);
        stream.writeRawData("BM", 2);
        stream << quint32(offset + pixelBytes) << quint32(0) << quint32(offset);
        stream << quint32(40) << qint32(width_)
               << qint32(height_)                           // positive height: rows bottom-up
               << quint16(1) << quint16(bits) << quint32(0) // no compression
               << quint32(pixelBytes) << quint32(3780)
               << quint32(3780) // 96 dots per inch, in dots per metre
               << quint32(colours) << quint32(0);
        for (std::uint32_t i = 0; i < colours; ++i) {
            // The table always has 2^bits entries, as the header declares. A palette of 5 colours
            // is written at 4 bits, with 11 black entries after it.
            const QRgb rgb = i < static_cast<std::uint32_t>(palette_.size())
                                 ? palette_[static_cast<qsizetype>(i)]
                                 : 0;
            stream << quint8(qBlue(rgb)) << quint8(qGreen(rgb)) << quint8(qRed(rgb)) << quint8(0);
        }
    }
    // The rows, bottom-up, written in place into the zero-filled (padded) pixel area.
    out.append(QByteArray(static_cast<qsizetype>(pixelBytes), '\0'));
    // Taken only after the append, which may move the buffer.
    auto* pixels = reinterpret_cast<unsigned char*>(out.data()) + offset;
    for (int y = height_ - 1; y >= 0; --y) {
        unsigned char* bytes = pixels + static_cast<std::size_t>(height_ - 1 - y) * rowBytes;
        const uchar* line = store_.constScanLine(y);
        for (int x = 0; x < width_; ++x) {
            if (!IsPaletted()) {
                const QRgb rgb = reinterpret_cast<const QRgb*>(line)[x];
                bytes[3 * x] = static_cast<unsigned char>(qBlue(rgb));
                bytes[3 * x + 1] = static_cast<unsigned char>(qGreen(rgb));
                bytes[3 * x + 2] = static_cast<unsigned char>(qRed(rgb));
            } else {
                // Pixels packed from the high bits of each byte down.
                const int bit = x * bits;
                // At 4 bits, pixel 2 starts at bit 8 and gets shift 4, the high half of byte 1;
                // pixel 3 gets shift 0, the low half. The OR relies on the zero-filled area, and
                // the mask keeps an index from spilling into its neighbour.
                const int shift = 8 - bits - bit % 8;
                bytes[bit / 8] = static_cast<unsigned char>(
                    bytes[bit / 8] | ((line[x] & ((1 << bits) - 1)) << shift));
            }
        }
    }
    return out;
}
