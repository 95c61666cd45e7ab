#pragma once

#include <QList>
#include <QRgb>

// The chart picture's 16 colours, in palette order (the standard VGA colours).
QList<QRgb> ChartPalette();
