#pragma once

#include "DialogService.h"

#include <QRgb>
#include <array>

// Real Qt message boxes and dialogs. Qt's dialogs would keep their state (custom colours,
// file dialog history) in the user's QtProject.conf: while this service exists, that
// store is one that can be neither read nor written, so the program writes no
// configuration but its own Settings.dat.
class QtDialogService : public DialogService {
  public:
    QtDialogService();
    void ShowException(const QString& message) override;
    MsgDlgBtn MessageDlg(const QString& text, MsgDlgType type, bool yesNo) override;
    void ShowMessage(const QString& text) override;
    std::optional<Colour> ChooseColour(Colour initial) override;
    bool RunFileDialog(TFileDialog& dialog) override;
    void OpenUrl(const QString& target) override;

  private:
    // The colour dialog's sixteen custom colours: white at first, then as the last
    // confirmed dialog left them, until the program ends.
    std::array<QRgb, 16> customColours_;
};
