#pragma once

#include "platform/Graphic.h"

// A graphic of some kind other than a bitmap, as a loaded JPEG or icon would be.
class OtherGraphic : public Graphic {
  public:
    int Width() const override { return 8; }
    int Height() const override { return 8; }
    void Draw(QPainter&, const QRect&) const override {}
    std::unique_ptr<Graphic> Clone() const override { return std::make_unique<OtherGraphic>(); }
    QByteArray Encode() const override { return {}; }
};
