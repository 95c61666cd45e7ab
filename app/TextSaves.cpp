#include "TextSaves.h"

#include "files/TextFiles.h"
#include "platform/FrameworkError.h"

#include <optional>
#include <system_error>

namespace {

// Writes one text; the reason when it fails.
std::optional<QString> Write(const QString& path, const QString& text) {
    try {
        WriteTextFile(path, text);
    } catch (const FrameworkError& failure) {
        return failure.Message();
    }
    return std::nullopt;
}

} // namespace

TextSaves::~TextSaves() {
    if (!writer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

void TextSaves::Save(const QString& path, QString text) {
    if (!writer_.joinable()) {
        try {
            writer_ = std::thread([this] { WriteAll(); });
        } catch (const std::system_error&) {
            // No thread to write on (the system's limit is reached): the text is written
            // here, and a failure reported at once.
            if (const std::optional<QString> error = Write(path, text))
                emit Failed(*error);
            return;
        }
    }
    {
        const std::lock_guard lock(mutex_);
        queue_.emplace_back(path, std::move(text));
    }
    ++unreported_;
    wake_.notify_one();
}

void TextSaves::WriteAll() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        const auto [path, text] = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const std::optional<QString> error = Write(path, text);
        // Reported on the window thread; a report still posted when the program ends is
        // dropped with this object.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                --unreported_;
                if (error)
                    emit Failed(*error);
            },
            Qt::QueuedConnection);
        lock.lock();
    }
}
