#include "OutputFormat.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <sndfile.h>
#include <span>

namespace {

const std::array<OutputFormat, 5> Formats = {{
    // Plain WAV with the PCM format tag, which every reader takes; RF64 past 4 GiB
    // (SoundFileFormat).
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Encoder::SoundFile},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Encoder::SoundFile},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Encoder::Vorbis},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, Encoder::SoundFile},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, Encoder::Lame},
}};

constexpr std::array<int, 5> OpusRates = {8000, 12000, 16000, 24000, 48000};
constexpr std::array<int, 9> Mp3Rates = {8000,  11025, 12000, 16000, 22050,
                                         24000, 32000, 44100, 48000};

// The encoders that take only some rates: they would fail only once the whole text has
// been read.
struct RateList {
    int subtype;
    const char* name;
    std::span<const int> rates;
};
const std::array<RateList, 2> RateLists = {{
    {SF_FORMAT_OPUS, "Opus", OpusRates},
    {SF_FORMAT_MPEG_LAYER_III, "MP3", Mp3Rates},
}};

// "Opus takes --rate 8000, 12000, 16000, 24000 or 48000".
QString RateListText(const RateList& list) {
    QStringList rates;
    for (int rate : list.rates)
        rates << QString::number(rate);
    const QString last = rates.takeLast();
    return QStringLiteral("%1 takes --rate %2 or %3")
        .arg(QLatin1String(list.name), rates.join(QStringLiteral(", ")), last);
}

// A file in memory that takes what libsndfile writes and throws it away as it goes.
struct Discard {
    sf_count_t size = 0;
    sf_count_t position = 0;

    static SF_VIRTUAL_IO Io() {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* self) { return static_cast<Discard*>(self)->size; };
        io.seek = [](sf_count_t offset, int whence, void* self) {
            auto& file = *static_cast<Discard*>(self);
            const sf_count_t base = whence == SEEK_SET   ? 0
                                    : whence == SEEK_CUR ? file.position
                                                         : file.size;
            return file.position = base + offset;
        };
        io.read = [](void*, sf_count_t, void*) { return sf_count_t{0}; };
        io.write = [](const void*, sf_count_t bytes, void* self) {
            auto& file = *static_cast<Discard*>(self);
            file.position += bytes;
            file.size = std::max(file.size, file.position);
            return bytes;
        };
        io.tell = [](void* self) { return static_cast<Discard*>(self)->position; };
        return io;
    }
};

// Whether libsndfile's encoder of `format` writes at `rate`: some refuse a rate only at
// the first samples (libFLAC's at 65536 Hz, say), which sf_format_check does not see.
bool EncoderTakes(int soundFileFormat, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = soundFileFormat;
    Discard file;
    SF_VIRTUAL_IO io = Discard::Io();
    SNDFILE* probe = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!probe)
        return false;
    const std::array<float, 64> silence{};
    const bool written = sf_write_float(probe, silence.data(), silence.size()) ==
                         static_cast<sf_count_t>(silence.size());
    return sf_close(probe) == 0 && written;
}

} // namespace

std::optional<OutputFormat> OutputFormatOf(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const OutputFormat& format : Formats)
        if (extension == QLatin1String(format.extension))
            return format;
    return std::nullopt;
}

int SoundFileFormat(const OutputFormat& format, long long frames) {
    // A plain WAV file's sizes are 32 bits: a longer one would wrap round and leave a
    // file that plays only part of the text. The header takes well under a kilobyte.
    constexpr long long LargestWaveData = 0xFFFFFFFFLL - 1024;
    if ((format.soundFileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
        frames * 2 > LargestWaveData)
        return SF_FORMAT_RF64 | (format.soundFileFormat & SF_FORMAT_SUBMASK);
    return format.soundFileFormat;
}

bool IsLossy(const OutputFormat& format) {
    const int subtype = format.soundFileFormat & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS ||
           subtype == SF_FORMAT_MPEG_LAYER_III;
}

std::optional<double> DefaultQuality(const OutputFormat& format) {
    if ((format.soundFileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III)
        return 0.0;
    return std::nullopt;
}

QString SupportedExtensions() {
    QStringList names;
    for (const OutputFormat& format : Formats)
        names << QStringLiteral(".") + QLatin1String(format.extension);
    return names.join(QStringLiteral(", "));
}

QString RateProblem(const OutputFormat& format, int rate) {
    for (const RateList& list : RateLists)
        if ((format.soundFileFormat & SF_FORMAT_SUBMASK) == list.subtype &&
            std::find(list.rates.begin(), list.rates.end(), rate) == list.rates.end())
            return RateListText(list);
    if (format.encoder == Encoder::Lame)
        return {};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format.soundFileFormat;
    if (!sf_format_check(&info) || !EncoderTakes(format.soundFileFormat, rate))
        return QStringLiteral("this libsndfile cannot write .%1 at %2 Hz")
            .arg(QLatin1String(format.extension))
            .arg(rate);
    return {};
}
