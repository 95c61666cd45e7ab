/*
 * Chooses the output class by the format's encoder: Lame and Vorbis are given the pool, and any
 * other encoder goes to libsndfile, which alone needs the length beforehand.
 */
#include "SoundOutput.h"

#include "Mp3Output.h"
#include "SoundFileOutput.h"
#include "VorbisOutput.h"

std::unique_ptr<SoundOutput> OpenSoundOutput(const QString& path, const OutputFormat& format,
                                             int rate, long long frames, EncoderPool& encoders) {
    if (format.encoder == Encoder::Lame)
        return std::make_unique<Mp3Output>(path, rate, encoders);
    if (format.encoder == Encoder::Vorbis)
        return std::make_unique<VorbisOutput>(path, rate, encoders);
    return std::make_unique<SoundFileOutput>(path, format, rate, frames);
}
