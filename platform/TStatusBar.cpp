#include "TStatusBar.h"

TStatusBar::TStatusBar(const std::vector<int>& panelWidths, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int width : panelWidths) {
        auto* panel = new QLabel(this);
        panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        addWidget(panel);
        panels_.push_back(panel);
    }
}

QString TStatusBar::PanelText(int panel) const {
    return panels_.at(panel)->text();
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
    panels_.at(panel)->setText(text);
    emit PanelTextSet(panel, text);
}
