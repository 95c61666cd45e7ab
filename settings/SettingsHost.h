#pragma once

#include <QString>

// What the Settings window needs of the main window.
class SettingsHost {
  public:
    virtual ~SettingsHost() = default;
    // The program folder, ending in "/": where Settings.dat lies.
    virtual QString ProgramFolder() const = 0;
    // Sounds the pitch preview: the tone at `pitch` Hz for `duration` ms, on a voice
    // of its own so that it never cuts or shifts a tone of a run.
    virtual void PreviewTone(int pitch, int duration) = 0;
    // Shows the speed text ("Speed: 21 wpm") in the main window's status bar.
    virtual void ShowSpeedText(const QString& text) = 0;
};
