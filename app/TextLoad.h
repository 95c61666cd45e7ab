#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

class QPlainTextEdit;

// Loads a text file into the input box without holding up the window: the file is read
// and decoded on a thread of its own, then the box takes the text a slice at a time
// between window events. The box's old text stays until the file has been read; while
// the new text goes in, the box is read-only and sends no change signals. The window
// never waits for the reading thread: a load ended early lets it finish on its own.
class TextLoad : public QObject {
    Q_OBJECT

  public:
    // Starts loading the text file at `path` into `box`.
    TextLoad(QPlainTextEdit& box, const QString& path);
    // Ends a load still under way at once: the box keeps what it holds and is editable
    // again, and what the reading thread still does is thrown away.
    ~TextLoad() override;
    TextLoad(const TextLoad&) = delete;
    TextLoad& operator=(const TextLoad&) = delete;

    // Whether the text is still being read or put into the box.
    bool Busy() const { return busy_; }
    // Completes the load for a command that needs the whole text: at once when the file
    // has been read, otherwise as soon as the reading thread hands it over.
    void Finish();

  signals:
    // The whole text is in the box; `input` is that text as the run walks it.
    void Loaded(std::shared_ptr<const std::u32string> input);
    // The file could not be read (the reason, as an error box shows it); the box is as
    // it was.
    void Failed(const QString& message);

  private:
    // What the reading thread hands over.
    struct Prepared {
        QString text; // as the box gives it back
        bool wrapAnywhere = false;
        std::shared_ptr<const std::u32string> input;
        std::optional<QString> error;
    };
    struct Reading;

    void Received();
    void InsertSlices(bool all);
    void Complete();
    // Ends the slices and gives the box back; true when slices were going in.
    bool Release();

    QPlainTextEdit& box_;
    // Shared with the reading thread, which outlives the load when it is ended early.
    std::shared_ptr<Reading> reading_;
    Prepared prepared_;
    QTimer slices_;
    qsizetype inserted_ = 0;
    bool busy_ = true;
    bool finishing_ = false;
    bool inserting_ = false;
    bool wasReadOnly_ = false;
};
