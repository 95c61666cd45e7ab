#include "TStatusBar.h"

#include <QAccessible>
#include <chrono>

TStatusBar::TStatusBar(const std::vector<int>& panelWidths, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int width : panelWidths) {
        auto* label = new QLabel(this);
        label->setFixedWidth(width);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // A label without a name of its own reports every text change to the screen
        // reader; the panel's name is set here, so only announced texts are reported.
        label->setAccessibleName(QStringLiteral(""));
        addWidget(label);
        panels_.push_back({label, std::nullopt});
    }
}

QString TStatusBar::PanelText(int panel) const {
    return panels_.at(panel).label->text();
}

void TStatusBar::SetPanelText(int panel, const QString& text, Announce announce) {
    Panel& shown = panels_.at(panel);
    shown.label->setText(text);
    const bool due = announce == Announce::Now || !shown.announced ||
                     AppClock().Now() - *shown.announced >= std::chrono::seconds(1);
    if (due)
        AnnounceText(shown, text);
    emit PanelTextSet(panel, text);
}

void TStatusBar::AnnounceText(Panel& panel, const QString& text) {
    panel.announced = AppClock().Now();
    if (panel.label->accessibleName() != text) {
        // Raises the name change itself.
        panel.label->setAccessibleName(text);
        return;
    }
    // The same text again ("Playing." at a second run's start) is still news.
    QAccessibleEvent event(panel.label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
