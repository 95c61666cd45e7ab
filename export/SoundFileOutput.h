#pragma once

#include "OutputFormat.h"

#include <QString>
#include <QTemporaryFile>
#include <cstdint>
#include <memory>
#include <span>

struct sf_private_tag;

// A mono sound file written through libsndfile into a temporary file beside its path,
// which takes the path's place only once it is complete: a failure leaves no file
// behind and an existing file untouched. Throws FrameworkError "Cannot create file
// <path>" when the file cannot be written and "Failed to encode <path>: <reason>" when
// the encoder fails.
class SoundFileOutput {
  public:
    SoundFileOutput(const QString& path, const OutputFormat& format, int rate);
    ~SoundFileOutput();
    SoundFileOutput(const SoundFileOutput&) = delete;
    SoundFileOutput& operator=(const SoundFileOutput&) = delete;

    // Appends `samples` (each within -1 to 1).
    void Write(std::span<const float> samples);
    // Completes the file and moves it to the path.
    void Commit();

  private:
    [[noreturn]] void FailEncoding();

    QString path_;
    QTemporaryFile file_;
    sf_private_tag* sound_ = nullptr;
};
