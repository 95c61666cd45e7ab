#pragma once

#include "ExportText.h"
#include "OutputFormat.h"
#include "RemoveOnSignal.h"
#include "platform/ReplaceFile.h"

#include <QString>
#include <memory>
#include <span>

struct sf_private_tag;

// "Cannot create file <path>: <reason>" or "Cannot write file <path>: <reason>".
QString ReplaceFailureMessage(const QString& path, const ReplaceStatus& status);

// `bytes` in a complete temporary file, ready to be committed over `path`. Throws
// FrameworkError with the ReplaceFailureMessage when it cannot be written.
std::unique_ptr<WatchedReplacement> CompleteFile(const QString& path, QByteArrayView bytes);

// A mono sound file written through libsndfile into a WatchedReplacement of its path:
// every byte the encoder writes goes through the replacement's checked writes, and the
// file takes the path's place only once it is complete and committed, so a failure
// leaves no file behind and an existing file untouched. Throws FrameworkError "Cannot create file
// <path>: <reason>" when the file cannot be made, "Cannot write file <path>: <reason>"
// when a write fails (a full disk) and "Failed to encode <path>: <reason>" when the
// encoder itself fails.
class SoundFileOutput {
  public:
    // `frames`: the file's length, known before the first sample (it decides RF64).
    SoundFileOutput(const QString& path, const OutputFormat& format, int rate, long long frames);

    // Writes the tags that are not empty, in the kind's own form (INFO in WAV, comments
    // in FLAC and Ogg, ID3v1 in Latin-1 in MP3). Before the first Write().
    void SetTags(const ExportTags& tags);
    // Sets a lossy kind's quality, 0 (smallest file) to 10 (best sound). Before the first
    // Write().
    void SetQuality(double quality);
    // Appends `samples` (each within -1 to 1).
    void Write(std::span<const float> samples);
    // Completes the file, ready to be committed over the path.
    std::unique_ptr<WatchedReplacement> Complete();

  private:
    [[noreturn]] void Fail();

    QString path_;
    int format_; // libsndfile's format
    std::unique_ptr<WatchedReplacement> file_;
    // Closed before the file is discarded, also when the constructor fails.
    struct Closer {
        void operator()(sf_private_tag* sound) const;
    };
    std::unique_ptr<sf_private_tag, Closer> sound_;
};
