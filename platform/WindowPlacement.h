#pragma once

class QWidget;

// Moves the top-level `window` so that its frame is centred in the available area of
// the screen that holds it: its owner's screen for a window that has an owner, else its
// own. Before the first show the frame is not known yet and the window's size stands in.
void CentreOnScreen(QWidget& window);

// Centres `window` on its screen each time it is shown (not when restored from the
// task bar), before it appears.
void CentreOnScreenWhenShown(QWidget& window);
