#include "WaveFile.h"

#include "Mixer.h"
#include "RiffReader.h"
#include "SoundDevice.h"
#include "SoundTable.h"

#include <QFile>
#include <QtEndian>
#include <span>
#include <cstring>
#include <vector>

namespace {

int FirstFreeSlot() {
    for (int i = 0; i < SoundSlotCount; ++i) {
        if (SoundTable[static_cast<size_t>(i)].InUse == 0)
            return i;
    }
    return -1;
}

} // namespace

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
    // A size the device would refuse anyway is not worth allocating for.
    if (data.size > MaxBufferBytes)
        return std::nullopt;
    try {
        content.data.resize(data.size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    riff.Read(content.data.data(), content.data.size());
    return content;
}

int LoadWaveFile(const std::string& path, std::uint32_t flags) {
    const int slot = FirstFreeSlot();
    if (slot < 0)
        return -1;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Mapped, not read: only the chunks walked are touched. The file is closed when
    // this returns, on every path.
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped)
        return -1;
    std::optional<WaveContent> content = ParseWaveFile(std::as_bytes(std::span(mapped, static_cast<size_t>(size))));
    if (!content)
        return -1;

    SoundSlot& entry = SoundTable[static_cast<size_t>(slot)];
    entry.SampleRate = static_cast<std::int32_t>(content->format.samplesPerSec);
    entry.DataSize = static_cast<std::int32_t>(content->data.size());
    entry.InUse = 1;

    BufferDescription description;
    description.flags = flags | BufferStatic | BufferSoftware;
    description.bufferBytes = static_cast<std::uint32_t>(content->data.size());
    description.format = content->format;
    description.format.avgBytesPerSec = content->format.blockAlign * content->format.samplesPerSec;
    description.format.extraSize = 0;
    std::shared_ptr<SoundBuffer> buffer;
    if (OpenedSoundDevice)
        buffer = OpenedSoundDevice->GetMixer().CreateBuffer(description, content->data);
    if (!buffer) {
        // The slot claimed above is given back.
        entry = SoundSlot{};
        entry.Index = slot;
        return -1;
    }
    entry.Buffer = std::move(buffer);
    return slot;
}
