/*
 * Builds the palette from 24-bit colours, setting the top byte of each so that it is opaque.
 */
#include "ChartPalette.h"

QList<QRgb> ChartPalette() {
    QList<QRgb> palette;
    for (QRgb rgb :
         {0x000000u, 0x800000u, 0x008000u, 0x808000u, 0x000080u, 0x800080u, 0x008080u, 0xC0C0C0u,
          0x808080u, 0xFF0000u, 0x00FF00u, 0xFFFF00u, 0x0000FFu, 0xFF00FFu, 0x00FFFFu, 0xFFFFFFu})
        palette.append(0xFF000000u | rgb);
    return palette;
}
