#pragma once

#include <QByteArray>
#include <QRect>
#include <memory>

class QPainter;

// One graphic of one kind (bitmap, JPEG, PNG, GIF, icon, metafile) held by a Picture.
class Graphic {
  public:
    virtual ~Graphic() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Paints the part `exposed` of the graphic, in its own pixel coordinates, at the
    // same place on `painter`.
    virtual void Draw(QPainter& painter, const QRect& exposed) const = 0;
    virtual std::unique_ptr<Graphic> Clone() const = 0;
    // The graphic as a file of its own kind.
    virtual QByteArray Encode() const = 0;
};
