#pragma once

#include <QFont>

// The windows' font: the nearest face to the design's 8-point sans serif, 11 pixels high.
inline QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}
