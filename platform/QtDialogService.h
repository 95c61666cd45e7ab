#pragma once

#include "DialogService.h"

// Real Qt message boxes.
class QtDialogService : public DialogService {
public:
    void ShowException(const QString& message) override;
    MsgDlgBtn MessageDlg(const QString& text, MsgDlgType type, bool yesNo) override;
    void ShowMessage(const QString& text) override;
    std::optional<Colour> ChooseColour(Colour initial) override;
    bool RunFileDialog(TFileDialog& dialog) override;
    void OpenUrl(const QString& target) override;
};
