#pragma once

#include "SoundOutput.h"

#include <memory>

struct sf_private_tag;

// A sound file written through libsndfile, whose tags are INFO in WAV and comments in
// FLAC and Ogg.
class SoundFileOutput : public SoundOutput {
  public:
    SoundFileOutput(const QString& path, const OutputFormat& format, int rate, long long frames);

    void SetTags(const ExportTags& tags) override;
    void SetQuality(double quality) override;
    void Write(std::span<const float> samples) override;
    std::unique_ptr<WatchedReplacement> Complete() override;

  private:
    [[noreturn]] void Fail();

    QString path_;
    std::unique_ptr<WatchedReplacement> file_;
    // Closed before the file is discarded, also when the constructor fails.
    struct Closer {
        void operator()(sf_private_tag* sound) const;
    };
    std::unique_ptr<sf_private_tag, Closer> sound_;
};
