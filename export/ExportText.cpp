#include "ExportText.h"

#include "ExportProgress.h"
#include "OutputFile.h"
#include "PartExport.h"
#include "RemoveOnSignal.h"
#include "RunPlan.h"
#include "files/TextFiles.h"
#include "platform/CommandName.h"
#include "platform/FrameworkError.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <thread>

namespace {

void Report(const QString& message) {
    std::fprintf(stderr, "%s: %s\n", CommandName().toLocal8Bit().constData(),
                 message.toLocal8Bit().constData());
}

// "3 characters have no Morse code and were skipped: # ~ U+0009": each character once,
// those that do not show as their code point.
QString SkippedText(long long count, const std::u32string& characters) {
    QStringList shown;
    for (char32_t c : characters) {
        const QString text = QString::fromUcs4(&c, 1);
        shown << (text.at(0).isPrint() ? text
                                       : QStringLiteral("U+%1")
                                             .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                                             .toUpper());
    }
    return (count == 1 ? QStringLiteral("1 character has no Morse code and was skipped: %2")
                       : QStringLiteral("%1 characters have no Morse code and were skipped: %2")
                             .arg(count))
        .arg(shown.join(QLatin1Char(' ')));
}

// The system's reason for a failure that is not the export's own: a thread that could
// not start, memory that ran out, a broken promise.
QString ReasonOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::system_error& error) {
        return QString::fromLocal8Bit(error.code().message());
    } catch (const std::bad_alloc&) {
        return SystemReason(ENOMEM);
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Every part's files stay open until the commit (an unnamed file is gone once closed),
// so a book of many chapters takes as many descriptors as the system lets it.
void AllowEveryDescriptor() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The part threads of an export: on the way out, however it is left, they are told to
// stop and joined.
struct PartThreads {
    std::atomic<bool>& stop;
    std::vector<std::thread> threads;
    ~PartThreads() {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
    }
};

// Exports the run's parts, as many at a time as the machine has cores, showing the
// progress meanwhile. Each part is rendered on its own thread and handed to another,
// which encodes it or shares its stretches out to the encoding threads of every part.
// Returns every part's files, complete; throws the first failure once every part has
// ended, its files and those of the others gone.
std::vector<CompleteFiles> ExportParts(const ExportRequest& request, const QString& text,
                                       const KeyingValues& keying, int letterPause,
                                       const RunPlan& plan, ExportProgress& progress) {
    std::atomic<long long> characters{0};
    std::atomic<std::int64_t> frames{0};
    std::atomic<bool> stop{false};
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    // Made before the parts' threads and ended after them.
    EncoderPool encoders(cores);
    const ExportRun run{request,    text,   keying, letterPause, plan,
                        characters, frames, stop,   encoders};
    const auto update = [&] {
        progress.Update(characters, static_cast<double>(frames) / request.rate);
    };

    const size_t parts = plan.parts.size();
    std::vector<CompleteFiles> files(parts);
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable ended;
    std::exception_ptr failure;
    size_t running = 0;
    const auto work = [&] {
        LeaveEndingSignalsToOtherThreads();
        for (size_t part; !stop && (part = next++) < parts;) {
            try {
                files[part] = ExportPart(run, part);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
            }
        }
        const std::lock_guard lock(mutex);
        --running;
        ended.notify_all();
    };
    PartThreads workers{stop, {}};
    const size_t threads = std::min<size_t>(parts, cores);
    workers.threads.reserve(threads);
    for (size_t i = 0; i < threads; ++i) {
        // Counted before it starts: it may end before this goes on.
        const std::lock_guard lock(mutex);
        try {
            workers.threads.emplace_back(work);
            ++running;
        } catch (const std::system_error&) {
            // Where the system gives fewer threads (a limit on processes), the parts are
            // made on those it gave.
            if (workers.threads.empty())
                throw;
            break;
        }
    }
    {
        std::unique_lock lock(mutex);
        while (
            !ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            lock.unlock();
            update();
            lock.lock();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    update();
    return files;
}

// Renames every file over its target at once, all of them or none: an ending signal
// taken meanwhile waits until all are in place or put back.
void CommitAll(std::vector<CompleteFiles>& files) {
    std::vector<FileReplacement*> replacements;
    std::vector<const WatchedReplacement*> watched;
    for (CompleteFiles& part : files)
        for (const std::unique_ptr<WatchedReplacement>& file : part) {
            replacements.push_back(&file->File());
            watched.push_back(file.get());
        }
    const HoldEndingSignals hold;
    if (const TogetherStatus committed = CommitTogether(replacements);
        committed.status != ReplaceStatus::Replaced)
        throw FrameworkError(
            ReplaceFailureMessage(watched[committed.failed]->Path(), committed.status));
    files.clear();
}
} // namespace

int ExportText(const ExportRequest& request) {
    // Made before any file and ended after the last: every temporary file is watched.
    const RemoveOnSignal removeOnSignal;
    ExportProgress progress(0, false);
    const QByteArray outputName = request.output.toLocal8Bit();
    AllowEveryDescriptor();
    try {
        // The run walks the text as the window's input box holds it.
        const QString text = BoxPlainText(ReadTextInput(request.textPath));

        const SettingsFile store =
            LoadSettingsFile(request.programFolder + QStringLiteral("Settings.dat"));
        if (store.unreadable)
            Report(QStringLiteral("Settings were not loaded; the initial settings apply."));
        const KeyingValues keying = KeyingOf(store.settings);
        const int letterPause = store.settings[Setting::LetterPause];

        // Keyed once without sound first: the file's kind may depend on its length, and
        // each part is rendered from where this finds it.
        const RunPlan plan = PlanRun(text, request, keying, letterPause);
        if (plan.characters == 0)
            throw FrameworkError(QStringLiteral("The text is empty: there is nothing to export."));
        if (plan.keyed == 0)
            throw FrameworkError(QStringLiteral(
                "The text has no character with a Morse code: there is nothing to export."));
        if (plan.skipped > 0)
            Report(SkippedText(plan.skipped, plan.unkeyed));

        progress = ExportProgress(plan.characters, request.progress);
        std::vector<CompleteFiles> files =
            ExportParts(request, text, keying, letterPause, plan, progress);
        progress.End();
        CommitAll(files);
        return 0;
    } catch (const FrameworkError& error) {
        progress.End();
        Report(error.Message());
    } catch (...) {
        progress.End();
        // Every file is gone by now: only the message is left to make, and should even
        // that find no memory, a plainer one says the same.
        const std::exception_ptr failure = std::current_exception();
        try {
            Report(
                QStringLiteral("Cannot write file %1: %2").arg(request.output, ReasonOf(failure)));
        } catch (...) {
            std::fprintf(stderr, "Sindrel: Cannot write file %s: %s\n", outputName.constData(),
                         std::strerror(ENOMEM));
        }
    }
    return 1;
}
