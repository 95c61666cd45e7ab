#pragma once

#include "EncoderPool.h"
#include "ExportText.h"
#include "RemoveOnSignal.h"
#include "RunPlan.h"
#include "engine/LetterKeying.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// What the parts of one export share. The parts are exported on threads of their own:
// everything here is read only, but for the counters.
struct ExportRun {
    const ExportRequest& request;
    const QString& text; // as the input box holds it
    const KeyingValues& keying;
    int letterPause; // ms after each character, at the window's speed
    const RunPlan& plan;
    std::atomic<long long>& characters; // keyed so far, for the progress line
    std::atomic<std::int64_t>& frames;  // rendered so far
    const std::atomic<bool>& stop;      // another part failed: end soon
    EncoderPool& encoders;              // shared by the parts
};

// A part's files, complete and waiting to take their places: its sound, then its captions.
using CompleteFiles = std::vector<std::unique_ptr<WatchedReplacement>>;

// Renders part `number` (from 0) of the run from the character it leads in with and
// encodes it, with its captions when asked for, into complete temporary files. Throws
// FrameworkError on failure, leaving no file; returns no file when told to stop.
CompleteFiles ExportPart(const ExportRun& run, size_t number);

// The path of part `number` (from 1) of `output`: "lesson-007.ogg".
QString PartPath(const QString& output, int number);
