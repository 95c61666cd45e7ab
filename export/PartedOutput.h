#pragma once

#include "Captions.h"
#include "ExportText.h"
#include "SoundFileOutput.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The export's sound written to OUT, or, when it is split, to parts OUT-001.ext,
// OUT-002.ext, … cut at the given frames, each tagged with its track number; with
// captions, each sound file gets its own .vtt and .lrc beside it. Each file takes its
// path's place once it is complete.
class PartedOutput {
  public:
    // `partStarts`: the first frame of every part but the first, in order; `frames`: the
    // whole run's; `cues`: the run's words, for captions.
    PartedOutput(const ExportRequest& request, std::vector<std::int64_t> partStarts,
                 std::int64_t frames, std::span<const WordCue> cues);

    // Appends the run's next `samples`.
    void Write(std::span<const float> samples);
    // Completes the last part.
    void Commit();

    // The path of part `number` (from 1) of `output`: "lesson-007.ogg".
    static QString PartPath(const QString& output, int number);

  private:
    void OpenPart();
    void CommitPart();
    QString PartPath() const;
    std::int64_t PartEnd() const;

    const ExportRequest& request_;
    std::vector<std::int64_t> bounds_; // 0, every part's start, then the run's end
    std::span<const WordCue> cues_;
    size_t part_ = 0;          // the part being written, from 0
    std::int64_t written_ = 0; // the run's frames written so far
    std::unique_ptr<SoundFileOutput> output_;
};
