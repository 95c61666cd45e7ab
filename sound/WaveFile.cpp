#include "WaveFile.h"

#include "Mixer.h"
#include "RiffReader.h"

#include "platform/RegularFile.h"

#include <QtEndian>
#include <algorithm>
#include <span>

std::optional<WaveContent> ParseWaveFile(std::span<const std::byte> file) {
    RiffReader riff(file);
    RiffChunk wave;
    RiffChunk fmt;
    if (!riff.DescendRiff("WAVE", wave) || !riff.DescendChunk("fmt ", wave, fmt))
        return std::nullopt;
    // 18 bytes, though a PCM body is usually 16: the last two are never used.
    std::byte block[18];
    if (riff.Read(block, sizeof block) < sizeof block)
        return std::nullopt;
    WaveContent content;
    WaveFormat& format = content.format;
    format.formatTag = qFromLittleEndian<quint16>(block);
    format.channels = qFromLittleEndian<quint16>(block + 2);
    format.samplesPerSec = qFromLittleEndian<quint32>(block + 4);
    format.avgBytesPerSec = qFromLittleEndian<quint32>(block + 8);
    format.blockAlign = qFromLittleEndian<quint16>(block + 12);
    format.bitsPerSample = qFromLittleEndian<quint16>(block + 14);
    format.extraSize = qFromLittleEndian<quint16>(block + 16);
    if (format.formatTag != WaveFormatPcm)
        return std::nullopt;
    RiffChunk data;
    if (!riff.Ascend(fmt) || !riff.DescendChunk("data", wave, data))
        return std::nullopt;
    // A size the device would refuse anyway is refused here.
    if (data.size > MaxBufferBytes)
        return std::nullopt;
    content.dataSize = data.size;
    // Only what the file holds is kept; a header declaring more costs nothing.
    content.data =
        file.subspan(data.body, std::min<std::size_t>(data.size, file.size() - data.body));
    return content;
}

std::optional<WaveBuffer> ReadWaveBuffer(const std::string& path, std::uint32_t flags,
                                         Mixer* mixer) {
    // Read, not mapped: a mapped file that shrinks while it is read kills the process.
    // Bounded and non-blocking, so a FIFO or an endless file fails instead of hanging.
    const FileBytes file = ReadRegularFile(QString::fromStdString(path), MaxWaveFileBytes);
    if (file.status != ReadStatus::Read)
        return std::nullopt;
    const std::optional<WaveContent> content = ParseWaveFile(
        std::as_bytes(std::span(file.bytes.constData(), static_cast<size_t>(file.bytes.size()))));
    if (!content)
        return std::nullopt;

    BufferDescription description;
    description.flags = flags | BufferStatic | BufferSoftware;
    description.bufferBytes = content->dataSize;
    description.format = content->format;
    description.format.avgBytesPerSec = content->format.blockAlign * content->format.samplesPerSec;
    description.format.extraSize = 0;
    if (!mixer)
        return std::nullopt;
    std::shared_ptr<SoundBuffer> buffer = mixer->CreateBuffer(description, content->data);
    if (!buffer)
        return std::nullopt;
    return WaveBuffer{std::move(buffer), content->format.samplesPerSec, content->dataSize};
}
