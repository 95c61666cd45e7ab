// Writes the Morse chart picture, drawn from the program's own alphabet, as a BMP file:
// 644 × 348 pixels, 4 bits per pixel, the 16-colour palette.
//   MakeChart <output.bmp>
#include "app/MorseChart.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeChart <output.bmp>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QFile out(QString::fromLocal8Bit(argv[1]));
    return out.open(QIODevice::WriteOnly) && out.write(MorseChartBitmap().Encode()) >= 0 ? 0 : 1;
}
