#pragma once

#include "Colour.h"

#include <QString>
#include <optional>

class TFileDialog;

// Kinds of message box.
enum class MsgDlgType { mtError, mtConfirmation, mtInformation, mtWarning, mtCustom };
// Buttons of a message box; also the answer of one.
enum class MsgDlgBtn { mbOK, mbYes, mbNo, mbCancel };

// Every modal box the program shows. The Qt service shows real boxes; tests install a
// scripted service that records each box and answers it.
class DialogService {
  public:
    virtual ~DialogService() = default;

    // The standard exception box: `message` with the full-stop rule, the application's
    // title, an error icon and OK.
    virtual void ShowException(const QString& message) = 0;
    // A box of `type` with `buttons` (OK, or Yes and No), centred on the screen;
    // returns the button pressed (mbNo or mbCancel when closed otherwise).
    virtual MsgDlgBtn MessageDlg(const QString& text, MsgDlgType type, bool yesNo) = 0;
    // A plain box with the application's title, no icon and OK.
    virtual void ShowMessage(const QString& text) = 0;
    // The standard colour dialog with `initial` chosen; the colour confirmed, or none
    // when cancelled. Its custom colours live as long as the program.
    virtual std::optional<Colour> ChooseColour(Colour initial) = 0;
    // Runs `dialog` modally; on confirmation stores the chosen full path and filter entry
    // in it and returns true.
    virtual bool RunFileDialog(TFileDialog& dialog) = 0;
    // Opens a web or "mailto:" address with the desktop's default program; returns at
    // once and ignores failures.
    virtual void OpenUrl(const QString& target) = 0;
};

// The service in use; the Qt one unless a test set another.
DialogService& Dialogs();
// Installs `service` (nullptr restores the Qt one). The caller keeps ownership.
void SetDialogs(DialogService* service);

// The text of the standard exception box: a full stop is added when the message's last
// character sorts after the full stop.
QString ExceptionText(const QString& message);
// The application's title: the program file's name without folder and extension, every
// letter after the first in lower case.
QString ApplicationTitle();
