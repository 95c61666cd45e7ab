#pragma once

#include "platform/Graphic.h"

#include <QImage>

// A JPEG picture: the decoded pixels, and the file's bytes to save it again unchanged.
class JpegGraphic : public Graphic {
public:
    // Decodes `bytes`; throws FrameworkError "JPEG error #<n>" with the decoder's message
    // number when they are not a JPEG it can read.
    explicit JpegGraphic(QByteArray bytes);

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& exposed) const override;
    std::unique_ptr<Graphic> Clone() const override { return std::make_unique<JpegGraphic>(*this); }
    QByteArray Encode() const override { return bytes_; }
    const QImage& Image() const { return image_; }

private:
    QByteArray bytes_;
    QImage image_;
};

// A picture decoded by Qt's reader for its kind, saved as the bytes it was read from:
// icons here.
class ImageGraphic : public Graphic {
public:
    ImageGraphic(QByteArray bytes, QImage image) : bytes_(std::move(bytes)), image_(std::move(image)) {}

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& exposed) const override;
    std::unique_ptr<Graphic> Clone() const override { return std::make_unique<ImageGraphic>(*this); }
    QByteArray Encode() const override { return bytes_; }

private:
    QByteArray bytes_;
    QImage image_;
};
