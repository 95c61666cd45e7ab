#pragma once

#include "Colour.h"
#include "Graphic.h"

#include <QImage>
#include <QList>

// A bitmap of 24-bit colour or of paletted pixels (1, 4 or 8 bits, kept one byte a
// pixel with the colour table). Pixels set on a paletted bitmap take the nearest
// palette colour. Growing it keeps every pixel inside both sizes and makes new ones
// white; rows are reserved ahead so a picture that grows row by row is not copied
// at every row.
class Bitmap : public Graphic {
  public:
    // An empty 24-bit bitmap.
    Bitmap() = default;
    // An empty paletted bitmap of `bitsPerPixel` (1, 4 or 8) with `palette`.
    Bitmap(int bitsPerPixel, QList<QRgb> palette);
    // A bitmap holding `image` (converted to 24-bit unless it is paletted).
    static Bitmap FromImage(const QImage& image);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Set the size in pixels (negative counts as 0). Throws FrameworkError when the
    // memory for it cannot be had.
    void SetWidth(int width);
    void SetHeight(int height);

    // Sets the pixels of the rectangle (clipped to the bitmap) to `colour`.
    void FillRect(int x, int y, int width, int height, Colour colour);
    void SetPixel(int x, int y, Colour colour) { FillRect(x, y, 1, 1, colour); }
    // The colour of pixel (x, y); white outside the bitmap.
    Colour Pixel(int x, int y) const;

    // The pixels as an image that shares this bitmap's memory: valid until the bitmap
    // changes size. Null when the bitmap is empty.
    QImage Image() const;
    int BitsPerPixel() const { return bitsPerPixel_; }
    const QList<QRgb>& Palette() const { return palette_; }
    bool IsPaletted() const { return !palette_.isEmpty(); }

    void Draw(QPainter& painter, const QRect& exposed) const override;
    std::unique_ptr<Graphic> Clone() const override { return std::make_unique<Bitmap>(*this); }
    // A BMP file: file header, information header, colour table when paletted, and the
    // rows bottom-up, each padded to four bytes. Throws FrameworkError when the bitmap is
    // too large for the format's 32-bit sizes.
    QByteArray Encode() const override;

  private:
    void Resize(int width, int height);
    // The stored value of `colour`: a palette index or a 32-bit pixel.
    uint StoredValue(Colour colour) const;

    QImage store_; // width_ wide, at least height_ rows
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 24;
    QList<QRgb> palette_;
    mutable Colour cachedColour_ = -1;
    mutable uint cachedValue_ = 0;
};
