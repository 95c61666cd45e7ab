/*
 * Keeps a text box in step with a growing prefix of a shared text. Show records how much is wanted
 * and either appends through Flush, leaves it waiting, or rewrites the box.
 */
#include "PlayedTextBox.h"

#include "engine/InputText.h"

#include <QTextBlock>
#include <QTextCursor>

namespace {

// A last paragraph this long takes a fraction of a millisecond to lay out.
constexpr int LongParagraph = 1000;
constexpr std::chrono::milliseconds LongParagraphUpdates{250};

} // namespace

void PlayedTextBox::Show(const std::shared_ptr<const std::u32string>& text, size_t count) {
    QTextDocument& document = *box_.document();
    // Appending is right only if the box still holds what was last put there. Another text, a
    // smaller count or an edit from elsewhere, which changes the revision, leads to a full
    // rewrite.
    const bool growing =
        text == shownText_ && count >= shownCount_ && document.revision() == shownRevision_;
    if (growing) {
        wantedCount_ = count;
        const auto now = std::chrono::steady_clock::now();
        if (document.lastBlock().length() > LongParagraph && now - shownAt_ < LongParagraphUpdates)
            return;
        Flush();
        return;
    }
    box_.setPlainText(DisplayTextOf(std::u32string_view(*text).substr(0, count)));
    shownText_ = text;
    shownCount_ = wantedCount_ = count;
    shownRevision_ = document.revision();
    shownAt_ = std::chrono::steady_clock::now();
}

void PlayedTextBox::Flush() {
    QTextDocument& document = *box_.document();
    if (!shownText_ || wantedCount_ <= shownCount_ || document.revision() != shownRevision_)
        return;
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    // Adds only the missing part: with 10 shown and 14 wanted, 4 characters from index 10.
    end.insertText(DisplayTextOf(
        std::u32string_view(*shownText_).substr(shownCount_, wantedCount_ - shownCount_)));
    shownCount_ = wantedCount_;
    shownRevision_ = document.revision();
    shownAt_ = std::chrono::steady_clock::now();
}
