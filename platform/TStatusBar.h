#pragma once

#include <QLabel>
#include <QStatusBar>
#include <vector>

// A status bar of fixed-width text panels, without a size grip.
class TStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    // One panel per width, in pixels, left to right.
    TStatusBar(const std::vector<int>& panelWidths, QWidget* parent = nullptr);

    QString PanelText(int panel) const;
    // Sets the text of a panel and shows it at once.
    void SetPanelText(int panel, const QString& text);

  signals:
    // A panel's text was set.
    void PanelTextSet(int panel, const QString& text);

  private:
    std::vector<QLabel*> panels_;
};
