#include "ExportText.h"

#include "ExportProgress.h"
#include "OutputFile.h"
#include "PartExport.h"
#include "RemoveOnSignal.h"
#include "RunPlan.h"
#include "files/TextFiles.h"
#include "platform/FrameworkError.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace {

void Report(const QString& message) {
    std::fprintf(stderr, "Sindrel: %s\n", message.toLocal8Bit().constData());
}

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
    const size_t threads = std::min<size_t>(parts, cores);
    size_t running = threads;
    std::vector<std::thread> workers;
    for (size_t i = 0; i < threads; ++i)
        workers.emplace_back([&] {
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
        });
    {
        std::unique_lock lock(mutex);
        while (
            !ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            lock.unlock();
            update();
            lock.lock();
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    update();
    return files;
}

// Renames every file over its target at once: an ending signal taken meanwhile waits
// until all are in place.
void CommitAll(std::vector<CompleteFiles>& files) {
    const HoldEndingSignals hold;
    for (CompleteFiles& part : files)
        for (const std::unique_ptr<WatchedReplacement>& file : part)
            if (const ReplaceStatus status = file->File().Commit();
                status != ReplaceStatus::Replaced)
                throw FrameworkError(ReplaceFailureMessage(file->Path(), status));
    files.clear();
}

} // namespace

int ExportText(const ExportRequest& request) {
    // Made before any file and ended after the last: every temporary file is watched.
    const RemoveOnSignal removeOnSignal;
    ExportProgress progress(0, false);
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
        if (plan.frames == 0)
            throw FrameworkError(QStringLiteral(
                "The text has no character with a Morse code: there is nothing to export."));

        progress = ExportProgress(plan.characters, request.progress);
        std::vector<CompleteFiles> files =
            ExportParts(request, text, keying, letterPause, plan, progress);
        progress.End();
        CommitAll(files);
        return 0;
    } catch (const FrameworkError& error) {
        progress.End();
        Report(error.Message());
        return 1;
    }
}
