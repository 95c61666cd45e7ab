#pragma once

class QWidget;

// The keyboard rules every window of the program follows, installed on `window` and on
// the controls it holds when called:
// - Escape closes nothing: a window closes only through its own buttons and title bar.
// - An accelerator shared by several controls acts, every time, on the first of them in
//   tab order that is visible and enabled: a button is pressed, a label focuses its box.
//   (Left alone, the toolkit would only move the focus among them in turn.)
// - An Alt chord that no accelerator takes is dropped: it never types its letter into a
//   box, even when the button it names is disabled.
void InstallFormKeys(QWidget& window);
