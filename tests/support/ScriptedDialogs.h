#pragma once

#include "platform/DialogService.h"
#include "platform/TFileDialog.h"

#include <deque>
#include <ostream>
#include <vector>

// Lets test failures print Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// A dialog service that records every box and answers question boxes from a script.
class ScriptedDialogs : public DialogService {
  public:
    struct Box {
        QString kind; // "exception", "message" or "plain"
        QString text;
        MsgDlgType type = MsgDlgType::mtCustom;

        bool operator==(const Box&) const = default;
        friend void PrintTo(const Box& box, std::ostream* out) {
            *out << box.kind.toStdString() << " \"" << box.text.toStdString() << "\" type "
                 << static_cast<int>(box.type);
        }
    };

    void ShowException(const QString& message) override {
        boxes.push_back({QStringLiteral("exception"), ExceptionText(message), MsgDlgType::mtError});
    }
    MsgDlgBtn MessageDlg(const QString& text, MsgDlgType type, bool yesNo) override {
        boxes.push_back({QStringLiteral("message"), text, type});
        if (!yesNo)
            return MsgDlgBtn::mbOK;
        if (answers.empty())
            return MsgDlgBtn::mbNo;
        const MsgDlgBtn answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(const QString& text) override {
        boxes.push_back({QStringLiteral("plain"), text, MsgDlgType::mtCustom});
    }

    std::optional<Colour> ChooseColour(Colour initial) override {
        colourDialogInitials.push_back(initial);
        if (colours.empty())
            return std::nullopt;
        const std::optional<Colour> answer = colours.front();
        colours.pop_front();
        return answer;
    }

    bool RunFileDialog(TFileDialog& dialog) override {
        fileDialogs.push_back(&dialog);
        if (files.empty() || !files.front()) {
            if (!files.empty())
                files.pop_front();
            return false;
        }
        dialog.FileName = *files.front();
        files.pop_front();
        return true;
    }

    void OpenUrl(const QString& target) override { openedUrls.push_back(target); }

    std::vector<Box> boxes;
    std::vector<QString> openedUrls;
    // The file dialogs run, and the paths to answer them with (none: cancel).
    std::vector<const TFileDialog*> fileDialogs;
    std::deque<std::optional<QString>> files;
    // The colour each colour dialog opened with, and the answers to give (none: cancel).
    std::vector<Colour> colourDialogInitials;
    std::deque<std::optional<Colour>> colours;
    // Answers to the question boxes, in order; No once they run out.
    std::deque<MsgDlgBtn> answers;
};
