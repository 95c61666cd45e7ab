#include "TextSaves.h"

#include "files/TextFiles.h"
#include "platform/FrameworkError.h"

#include <optional>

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
    {
        const std::lock_guard lock(mutex_);
        queue_.emplace_back(path, std::move(text));
    }
    ++unreported_;
    if (!writer_.joinable())
        writer_ = std::thread([this] { WriteAll(); });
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
        std::optional<QString> error;
        try {
            WriteTextFile(path, text);
        } catch (const FrameworkError& failure) {
            error = failure.Message();
        }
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
