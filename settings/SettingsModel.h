#pragma once

#include "SettingsStore.h"
#include "engine/CodeImage.h"
#include "engine/LetterKeying.h"
#include "platform/Colour.h"

#include <QObject>

// The twenty live settings. The Settings window edits them as the user types, spins and
// picks; the playback run reads them at the moment of use, and the store saves them.
class SettingsModel : public QObject {
    Q_OBJECT
  public:
    int Value(Setting setting) const { return values_[setting]; }
    const StoredSettings& Values() const { return values_; }
    // Changes one setting; Changed follows when its value is new.
    void Set(Setting setting, int value);

    // What keying one character reads.
    KeyingValues Keying() const { return KeyingOf(values_); }
    // The widths a run reads at its start.
    RunWidths Widths() const;
    // The rows' positions on the code image.
    RowLayout Layout() const;
    Colour CanvasColour() const { return Value(Setting::CanvasColour); }

  signals:
    void Changed(Setting setting);

  private:
    // Every setting starts at its initial value.
    StoredSettings values_ = StoredSettings::Defaults();
};
