#pragma once

#include "platform/Graphic.h"

#include <QImage>

// A metafile picture (EMF or old-style WMF): drawn through SVG (EMF by libemf2svg, WMF
// by libwmf's SVG device, both rendered by Qt SVG) and saved as the bytes it was read from.
class MetafileGraphic : public Graphic {
public:
    enum class Kind { Enhanced, WindowsMetafile };

    // Renders `bytes`; throws FrameworkError "Metafile is not valid" when they cannot be.
    MetafileGraphic(QByteArray bytes, Kind kind);

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& exposed) const override;
    std::unique_ptr<Graphic> Clone() const override { return std::make_unique<MetafileGraphic>(*this); }
    QByteArray Encode() const override { return bytes_; }

private:
    QByteArray bytes_;
    QImage image_;
};
