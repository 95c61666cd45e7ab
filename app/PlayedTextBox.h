#pragma once

#include <QPlainTextEdit>
#include <chrono>
#include <memory>
#include <string>

// The output box as a run fills it with the text played so far. While the text is
// unchanged the box only grows, so the new characters are appended instead of the
// whole text being rewritten. A paragraph is laid out whole on every change, so while
// the box's last paragraph is very long the box catches up at most a few times a
// second, which keeps the cost per character flat however long the paragraph grows.
class PlayedTextBox {
  public:
    explicit PlayedTextBox(QPlainTextEdit& box) : box_(box) {}

    // Shows the first `count` characters of `text` (line breaks as CR LF), possibly a
    // little later: Flush brings the box up to date.
    void Show(const std::shared_ptr<const std::u32string>& text, size_t count);
    // Shows at once whatever Show left waiting.
    void Flush();

  private:
    QPlainTextEdit& box_;
    // What the box holds: the first shownCount_ characters of shownText_, as of the
    // box's document revision shownRevision_; and what it should hold.
    std::shared_ptr<const std::u32string> shownText_;
    size_t shownCount_ = 0;
    int shownRevision_ = -1;
    size_t wantedCount_ = 0;
    std::chrono::steady_clock::time_point shownAt_{};
};
