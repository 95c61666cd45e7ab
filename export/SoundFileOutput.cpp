#include "SoundFileOutput.h"

#include "OutputFile.h"
#include "platform/FrameworkError.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

FileReplacement& FileOf(void* user) {
    return *static_cast<FileReplacement*>(user);
}

// libsndfile reaches the file only through these: writes go through the replacement's
// checked writes, so an encoder that ignores a failed write cannot hide it.
sf_count_t Length(void* user) {
    struct stat status {};
    return ::fstat(FileOf(user).Descriptor(), &status) == 0 ? status.st_size : -1;
}
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    return ::lseek(FileOf(user).Descriptor(), offset, whence);
}
sf_count_t Read(void* data, sf_count_t count, void* user) {
    const ssize_t read = ::read(FileOf(user).Descriptor(), data, static_cast<size_t>(count));
    return read < 0 ? 0 : read;
}
// A failed write still answers "all written": the replacement keeps the failure and the
// output checks it after every call into libsndfile. The encoder then ends through
// sf_close, which frees everything, and not through its error paths, some of which leak.
sf_count_t Write(const void* data, sf_count_t count, void* user) {
    FileOf(user).Write(
        QByteArrayView(static_cast<const char*>(data), static_cast<qsizetype>(count)));
    return count;
}
sf_count_t Tell(void* user) {
    return ::lseek(FileOf(user).Descriptor(), 0, SEEK_CUR);
}

SF_VIRTUAL_IO CheckedIo = {Length, Seek, Read, Write, Tell};

} // namespace

SoundFileOutput::SoundFileOutput(const QString& path, const OutputFormat& format, int rate,
                                 long long frames)
    : path_(path), file_(CreateOutputFile(path)) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SoundFileFormat(format, frames);
    sound_.reset(sf_open_virtual(&CheckedIo, SFM_WRITE, &info, &file_->File()));
    if (!sound_ || file_->File().Status() != ReplaceStatus::Replaced)
        Fail();
    // Samples at full scale stay at full scale rather than wrapping round.
    sf_command(sound_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

void SoundFileOutput::Closer::operator()(sf_private_tag* sound) const {
    sf_close(sound);
}

void SoundFileOutput::SetTags(const ExportTags& tags) {
    // libsndfile has no field for the track total: it goes with the number.
    const QString track = tags.TrackOfTotal();
    const std::pair<int, const QString&> strings[] = {{SF_STR_TITLE, tags.title},
                                                      {SF_STR_ARTIST, tags.artist},
                                                      {SF_STR_ALBUM, tags.album},
                                                      {SF_STR_TRACKNUMBER, track}};
    for (const auto& [type, text] : strings) {
        const QByteArray bytes = text.toUtf8();
        if (!text.isEmpty() && sf_set_string(sound_.get(), type, bytes.constData()) != 0)
            Fail();
    }
}

void SoundFileOutput::SetQuality(double quality) {
    // libsndfile's compression level runs the other way, from 0 (best) to 1 (smallest).
    double level = 1 - quality / 10;
    if (sf_command(sound_.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE)
        Fail();
}

void SoundFileOutput::Write(std::span<const float> samples) {
    const auto frames = static_cast<sf_count_t>(samples.size());
    if (sf_writef_float(sound_.get(), samples.data(), frames) != frames ||
        file_->File().Status() != ReplaceStatus::Replaced)
        Fail();
}

std::unique_ptr<WatchedReplacement> SoundFileOutput::Complete() {
    const int closed = sf_close(sound_.release());
    if (closed != 0 || file_->File().Status() != ReplaceStatus::Replaced)
        Fail();
    return CompleteOutputFile(std::move(file_));
}

void SoundFileOutput::Fail() {
    // A failed write is the cause whatever the encoder made of it.
    ThrowIfWriteFailed(*file_);
    const QString reason = QString::fromUtf8(sf_strerror(sound_.get()));
    throw FrameworkError(QStringLiteral("Failed to encode %1: %2").arg(path_, reason));
}
