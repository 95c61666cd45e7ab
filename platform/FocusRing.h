#pragma once

class QWidget;

// Draws a ring around `control` while it has the focus after keyboard use in its window,
// for controls whose own look does not change with the focus (a read-only text box, a
// scroll box, a dialog's default button). Clicks alone never show it, as the style
// shows a focused button's outline only after keyboard use.
void ShowFocusRing(QWidget& control);
