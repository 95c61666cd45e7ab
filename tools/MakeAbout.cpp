// Draws the About window's artwork, the maker's logo: 537 × 405 pixels, written as a
// JPEG file.
//   MakeAbout <output.jpg>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

// Paints the picture in memory from back to front and saves it: the background first, then the
// flag, the waves and the lettering, each over what is already there. The exit code is 0 on
// success, 1 if the file cannot be saved and 2 for a wrong argument count.
int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeAbout <output.jpg>\n");
        return 2;
    }
    // Must be set before the application object is built, which reads it to choose the platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QImage image(537, 405, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 405);
    sky.setColorAt(0, QColor(10, 20, 60));
    sky.setColorAt(1, QColor(0, 0, 0));
    painter.fillRect(image.rect(), sky);

    // A small flag in the top corner, under the window's flag hint area.
    const QRect flag(140, 8, 50, 32);
    painter.fillRect(QRect(136, 4, 3, 50), QColor(200, 200, 200));
    // 32 does not divide by 7, so the stripes' tops fall at 0, 4, 9, 13, 18, 22 and 27. The extra
    // pixel makes each 5 high, which closes the gaps and ends the last at 32.
    for (int stripe = 0; stripe < 7; ++stripe)
        painter.fillRect(QRect(flag.x(), flag.y() + stripe * 32 / 7, flag.width(), 32 / 7 + 1),
                         stripe % 2 ? Qt::white : QColor(190, 20, 40));
    painter.fillRect(QRect(flag.x(), flag.y(), 22, 16), QColor(30, 40, 120));

    // Keying waves behind the lettering.
    painter.setPen(QPen(QColor(0, 200, 220, 120), 3));
    for (int line = 0; line < 5; ++line) {
        QPainterPath wave;
        wave.moveTo(40, 120 + line * 40);
        for (int x = 40; x <= 385; x += 23)
            wave.lineTo(x, 120 + line * 40 + ((x / 23) % 3 == 0 ? -12 : 0));
        painter.drawPath(wave);
    }

    QFont lettering(QStringLiteral("Comic Neue"));
    lettering.setPixelSize(64);
    lettering.setBold(true);
    painter.setFont(lettering);
    painter.setPen(QColor(0, 230, 255));
    painter.drawText(QRect(40, 80, 345, 120), Qt::AlignCenter, QStringLiteral("Pelmark"));
    lettering.setPixelSize(44);
    // The painter keeps its own copy of the font, so a new size counts only once it is set again.
    painter.setFont(lettering);
    painter.setPen(QColor(255, 210, 60));
    painter.drawText(QRect(40, 190, 345, 80), Qt::AlignCenter, QStringLiteral("Software"));

    QFont product(QStringLiteral("Liberation Serif"));
    product.setPixelSize(26);
    product.setItalic(true);
    painter.setFont(product);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 290, 537, 40), Qt::AlignCenter,
                     QStringLiteral("Dorvane  \u00B7  Version 1.1"));
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "JPEG", 90) ? 0 : 1;
}
