/*
 * Derives the names and colour descriptions given to assistive technology from captions and colour
 * values.
 */
#include "AccessibleNames.h"

#include <QLabel>

QString AccessibleNameOf(const QString& caption) {
    QString name;
    name.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // "&&" is a literal ampersand; a single "&" only marks the accelerator.
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                name += caption[++i];
            continue;
        }
        name += caption[i];
    }
    // Trimming first makes the colon the last character; trimming again drops a space that stood
    // before it. "&Size : " becomes "Size : ", then "Size :", then "Size". One colon at most is
    // removed.
    name = name.trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

void TieLabel(QLabel& label, QWidget& control) {
    label.setBuddy(&control);
    control.setAccessibleName(AccessibleNameOf(label.text()));
}

QString AccessibleColourText(Colour colour) {
    return QStringLiteral("red %1, green %2, blue %3")
        .arg(RedOf(colour))
        .arg(GreenOf(colour))
        .arg(BlueOf(colour));
}
