#pragma once

#include "platform/Graphic.h"

#include <QImage>

// A picture read from a file of its own kind (JPEG, PNG, GIF, icon, metafile): drawn from its
// decoded pixels, saved again as the bytes it was read from.
class ImageGraphic : public Graphic {
  public:
    ImageGraphic(QByteArray bytes, QImage image)
        : bytes_(std::move(bytes)), image_(std::move(image)) {}

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& exposed) const override;
    std::unique_ptr<Graphic> Clone() const override {
        return std::make_unique<ImageGraphic>(*this);
    }
    QByteArray Encode() const override { return bytes_; }

  private:
    QByteArray bytes_;
    QImage image_;
};
