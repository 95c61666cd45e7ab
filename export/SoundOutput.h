#pragma once

#include "EncoderPool.h"
#include "ExportText.h"
#include "OutputFormat.h"
#include "RemoveOnSignal.h"

#include <QString>
#include <memory>
#include <span>

// A mono sound file being encoded into a WatchedReplacement of its path: every byte the
// encoder writes goes through the replacement's checked writes, and the file takes the
// path's place only once it is complete and committed, so a failure leaves no file behind
// and an existing file untouched. Every call throws FrameworkError "Cannot create file
// <path>: <reason>" when the file cannot be made, "Cannot write file <path>: <reason>"
// when a write fails (a full disk) and "Failed to encode <path>: <reason>" when the
// encoder itself fails.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;

    // Writes the tags that are not empty, in the kind's own form. Before the first Write().
    virtual void SetTags(const ExportTags& tags) = 0;
    // Sets a lossy kind's quality, 0 (smallest file) to 10 (best sound). Before the first
    // Write().
    virtual void SetQuality(double quality) = 0;
    // Appends `samples` (each within -1 to 1).
    virtual void Write(std::span<const float> samples) = 0;
    // Completes the file, ready to be committed over the path.
    virtual std::unique_ptr<WatchedReplacement> Complete() = 0;
};

// The output of `format`'s encoder at `path`. `frames`: the file's length, known before
// the first sample (it decides a .wav's RF64); `encoders`: the threads an encoder that can
// share its work out uses (MP3's and Ogg Vorbis's).
std::unique_ptr<SoundOutput> OpenSoundOutput(const QString& path, const OutputFormat& format,
                                             int rate, long long frames, EncoderPool& encoders);
