/*
 * Packs colours with red in the lowest byte and converts them to and from Qt's QRgb.
 */
#pragma once

#include <QColor>
#include <cstdint>

// A colour integer: red + 256 × green + 65536 × blue, the top byte 0.
using Colour = std::int32_t;

// Each part must be 0 to 255: a red of 256 would read back as green 1.
constexpr Colour RgbColour(int red, int green, int blue) {
    return red + 256 * green + 65536 * blue;
}
constexpr int RedOf(Colour c) {
    return c & 0xFF;
}
constexpr int GreenOf(Colour c) {
    return (c >> 8) & 0xFF;
}
constexpr int BlueOf(Colour c) {
    return (c >> 16) & 0xFF;
}

inline QRgb ToQRgb(Colour c) {
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}
inline Colour FromQRgb(QRgb rgb) {
    return RgbColour(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

constexpr Colour White = RgbColour(255, 255, 255);
constexpr Colour Blue = RgbColour(0, 0, 255);
