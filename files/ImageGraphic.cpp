/*
 * Paints only the part of the picture inside the exposed rectangle, unscaled.
 */
#include "ImageGraphic.h"

#include <QPainter>

void ImageGraphic::Draw(QPainter& painter, const QRect& exposed) const {
    const QRect area = exposed & image_.rect();
    if (!area.isEmpty())
        painter.drawImage(area.topLeft(), image_, area);
}
