#pragma once

#include "Clock.h"

#include <QLabel>
#include <QStatusBar>
#include <optional>
#include <vector>

// A status bar of fixed-width text panels, without a size grip. Each panel tells the
// screen reader its new text by a name change of the panel (its accessible name is the
// text last announced).
class TStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    // How a panel's new text reaches the screen reader.
    enum class Announce {
        Now,                // at once: a change the user must know about
        AtMostOncePerSecond // text that changes often (progress, length): a second or more
                            // after the panel's last announcement, otherwise not at all
    };

    // One panel per width, in pixels, left to right.
    TStatusBar(const std::vector<int>& panelWidths, QWidget* parent = nullptr);

    QString PanelText(int panel) const;
    // Sets the text of a panel, shows it at once and announces it as `announce` says.
    void SetPanelText(int panel, const QString& text, Announce announce = Announce::Now);

  signals:
    // A panel's text was set.
    void PanelTextSet(int panel, const QString& text);

  private:
    struct Panel {
        QLabel* label;
        // When the panel last announced its text; empty before the first.
        std::optional<Clock::TimePoint> announced;
    };
    void AnnounceText(Panel& panel, const QString& text);

    std::vector<Panel> panels_;
};
