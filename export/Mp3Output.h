#pragma once

#include "SoundOutput.h"

#include <memory>
#include <sys/types.h>
#include <vector>

struct lame_global_struct;

// An MP3 file encoded through libmp3lame at a variable bitrate, with its tags as ID3v2
// in UTF-16 and a LAME tag that gives players its length and decoders the encoder's
// delay and padding, so the decoded sound keeps every element's timing.
class Mp3Output : public SoundOutput {
  public:
    Mp3Output(const QString& path, int rate);

    void SetTags(const ExportTags& tags) override;
    // 0 to 10 runs LAME's variable bitrate quality from 9 (5 below 32 kHz) to 0: a tone
    // at 48 kHz takes 32 kb/s at 0 and 80 kb/s at 10.
    void SetQuality(double quality) override;
    void Write(std::span<const float> samples) override;
    std::unique_ptr<WatchedReplacement> Complete() override;

  private:
    // Fixes the settings and writes the ID3v2 tag: at the first Write() or Complete().
    void Start();
    // Appends what the encoder returned, `count` bytes or a negative error.
    void Append(int count);
    [[noreturn]] void Fail(const QString& reason);

    QString path_;
    std::unique_ptr<WatchedReplacement> file_;
    struct Closer {
        void operator()(lame_global_struct* lame) const;
    };
    std::unique_ptr<lame_global_struct, Closer> lame_;
    float lowestVbrQuality_; // LAME's variable bitrate quality at --quality 0
    bool tagged_ = false;    // some ID3v2 frame was set
    bool started_ = false;   // the settings are fixed
    off_t lameTagAt_ = 0;    // where the first frame, which becomes the LAME tag, starts
    std::vector<unsigned char> encoded_;
};
