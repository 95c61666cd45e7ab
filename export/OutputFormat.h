#pragma once

#include <QString>
#include <optional>

// What encodes a kind of sound file.
enum class Encoder {
    SoundFile, // libsndfile
    Lame,      // libmp3lame, directly: its settings and ID3v2 tags are out of libsndfile's reach
    Vorbis,    // libvorbis, directly: a single file is encoded in stretches on every core
};

// A kind of sound file the export writes.
struct OutputFormat {
    const char* extension; // lower case, without the dot
    int soundFileFormat;   // libsndfile's major format, subtype and endianness, which reads it
    Encoder encoder;
};

// The kind `path`'s extension names (any case), or none for an extension not written.
std::optional<OutputFormat> OutputFormatOf(const QString& path);

// libsndfile's format for a mono file of `frames` 16-bit frames of `format`: a .wav
// whose data would pass 4 GiB becomes RF64, decided before the first sample.
int SoundFileFormat(const OutputFormat& format, long long frames);

// Whether `format` is lossy and so takes a quality.
bool IsLossy(const OutputFormat& format);

// The quality `format` is written at when none is asked for (0 to 10), or none for the
// encoder's own: MP3 at 0, 32 kb/s; a pure tone needs no more.
std::optional<double> DefaultQuality(const OutputFormat& format);

// The extensions written, for messages: ".wav, .flac, .ogg, .opus, .mp3".
QString SupportedExtensions();

// Why `format` cannot be written at `rate` Hz, or an empty text when it can: Opus takes
// only 8, 12, 16, 24 and 48 kHz, MP3 only 8 to 48 kHz in its nine rates, and the installed
// libsndfile must support the kinds it writes.
QString RateProblem(const OutputFormat& format, int rate);
