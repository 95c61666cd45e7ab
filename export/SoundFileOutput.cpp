#include "SoundFileOutput.h"

#include "platform/FrameworkError.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString CannotCreate(const QString& path) {
    return QStringLiteral("Cannot create file %1").arg(path);
}

} // namespace

SoundFileOutput::SoundFileOutput(const QString& path, const OutputFormat& format, int rate)
    : path_(path) {
    const QFileInfo target(path);
    if (target.isDir())
        throw FrameworkError(CannotCreate(path));
    file_.setFileTemplate(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!file_.open())
        throw FrameworkError(CannotCreate(path));
    // A new file gets the permissions files are usually created with, not the
    // temporary file's owner-only ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(file_.handle(), 0666 & ~mask);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format.soundFileFormat;
    sound_ = sf_open_fd(file_.handle(), SFM_WRITE, &info, SF_FALSE);
    if (!sound_)
        throw FrameworkError(QStringLiteral("Failed to encode %1: %2")
                                 .arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    if ((format.soundFileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
        sf_command(sound_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Samples at full scale stay at full scale rather than wrapping round.
    sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundFileOutput::~SoundFileOutput() {
    if (sound_)
        sf_close(sound_);
}

void SoundFileOutput::Write(std::span<const float> samples) {
    const auto frames = static_cast<sf_count_t>(samples.size());
    if (sf_writef_float(sound_, samples.data(), frames) != frames)
        FailEncoding();
}

void SoundFileOutput::Commit() {
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (closed != 0)
        FailEncoding();
    if (!file_.flush() || ::fsync(file_.handle()) != 0)
        throw FrameworkError(CannotCreate(path_));
    // rename() replaces an existing file in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(file_.fileName()).constData(),
                    QFile::encodeName(path_).constData()) != 0)
        throw FrameworkError(CannotCreate(path_));
    file_.setAutoRemove(false);
}

void SoundFileOutput::FailEncoding() {
    const QString reason = QString::fromUtf8(sf_strerror(sound_));
    throw FrameworkError(QStringLiteral("Failed to encode %1: %2").arg(path_, reason));
}
