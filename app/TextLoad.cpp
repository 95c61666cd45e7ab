#include "TextLoad.h"

#include "engine/InputText.h"
#include "files/TextFiles.h"
#include "platform/FrameworkError.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// A slice small enough to go into the box in a few milliseconds (unless one paragraph is
// longer), and as many slices per window event as fit in a tenth of the time a user
// notices a delay.
constexpr qsizetype SliceCharacters = 64 * 1024;
constexpr qint64 SliceBudgetMs = 10;

} // namespace

struct TextLoad::Reading {
    std::mutex mutex;
    // Told when the text is ready; none once the load has ended.
    TextLoad* load = nullptr;
    Prepared prepared;
    bool done = false;
};

TextLoad::TextLoad(QPlainTextEdit& box, const QString& path)
    : box_(box), reading_(std::make_shared<Reading>()) {
    reading_->load = this;
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, [this] { InsertSlices(false); });
    auto read = [reading = reading_, path] {
        Prepared prepared;
        try {
            prepared.text = BoxPlainText(ReadTextFile(path));
            prepared.wrapAnywhere = HasLongUnbrokenRun(prepared.text);
            prepared.input = std::make_shared<const std::u32string>(InputTextOf(prepared.text));
        } catch (const FrameworkError& error) {
            prepared = {};
            prepared.error = error.Message();
        }
        const std::lock_guard lock(reading->mutex);
        reading->prepared = std::move(prepared);
        reading->done = true;
        // Runs on the window thread. The load cannot go while the call is posted, and a
        // call posted to a load destroyed before it runs is dropped with it.
        if (reading->load)
            QMetaObject::invokeMethod(reading->load, &TextLoad::Received, Qt::QueuedConnection);
    };
    try {
        std::thread(read).detach();
    } catch (const std::system_error&) {
        // No thread to read on (the system's limit is reached): the file is read here,
        // and goes into the box as always.
        read();
    }
}

TextLoad::~TextLoad() {
    {
        const std::lock_guard lock(reading_->mutex);
        reading_->load = nullptr;
    }
    // The box holds part of the text: it has changed, and those who watch it must know.
    if (Release())
        emit box_.textChanged();
}

void TextLoad::Finish() {
    if (!busy_)
        return;
    finishing_ = true;
    if (!inserting_)
        Received();
    if (inserting_)
        InsertSlices(true);
}

void TextLoad::Received() {
    if (!busy_ || inserting_)
        return;
    {
        const std::lock_guard lock(reading_->mutex);
        if (!reading_->done)
            return;
        prepared_ = std::move(reading_->prepared);
        reading_->prepared = {};
    }
    if (prepared_.error) {
        busy_ = false;
        emit Failed(*prepared_.error);
        return;
    }
    inserting_ = true;
    wasReadOnly_ = box_.isReadOnly();
    box_.setReadOnly(true);
    box_.blockSignals(true);
    box_.setWordWrapMode(prepared_.wrapAnywhere ? QTextOption::WrapAnywhere
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // As setting the whole text would: no undo history, the old text gone.
    box_.document()->setUndoRedoEnabled(false);
    box_.clear();
    if (finishing_)
        InsertSlices(true);
    else
        slices_.start();
}

void TextLoad::InsertSlices(bool all) {
    const QString& text = prepared_.text;
    QTextCursor end(box_.document());
    end.movePosition(QTextCursor::End);
    QElapsedTimer spent;
    spent.start();
    while (inserted_ < text.size() && (all || spent.elapsed() < SliceBudgetMs)) {
        // Slices end at a line break: the box lays a paragraph out again whole each time
        // text is added to it, so a paragraph goes in at once.
        const qsizetype limit = std::min(inserted_ + SliceCharacters, text.size());
        qsizetype breakAt = text.lastIndexOf(QLatin1Char('\n'), limit - 1);
        if (breakAt < inserted_)
            breakAt = text.indexOf(QLatin1Char('\n'), limit);
        const qsizetype sliceEnd = breakAt < 0 ? text.size() : breakAt + 1;
        end.insertText(QStringView(text).sliced(inserted_, sliceEnd - inserted_).toString());
        inserted_ = sliceEnd;
    }
    if (inserted_ == text.size())
        Complete();
}

void TextLoad::Complete() {
    Release();
    box_.moveCursor(QTextCursor::Start);
    const std::shared_ptr<const std::u32string> input = std::move(prepared_.input);
    prepared_ = {};
    emit Loaded(input);
}

bool TextLoad::Release() {
    busy_ = false;
    if (!inserting_)
        return false;
    inserting_ = false;
    slices_.stop();
    box_.document()->setUndoRedoEnabled(true);
    box_.blockSignals(false);
    box_.setReadOnly(wasReadOnly_);
    return true;
}
