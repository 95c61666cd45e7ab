/*
 * Addresses the program's sounds by slot number and turns requests into calls on that slot's
 * buffer. Play, volume, frequency and stop share one range-checked lookup, so a number outside 0
 * to 255 and a slot without a buffer take the same path. The search for a free slot goes by InUse
 * and not by the buffer, so whoever fills a slot has to set both.
 */
#include "SoundTable.h"

#include <algorithm>
#include <climits>

std::array<SoundSlot, SoundSlotCount> SoundTable;
bool SoundsLoaded = false;
std::int32_t ToneBuffer = 0;
std::int32_t PreviewBuffer = -1;

namespace {

SoundBuffer* BufferOf(int slot) {
    if (slot < 0 || slot >= SoundSlotCount)
        return nullptr;
    return SoundTable[static_cast<size_t>(slot)].Buffer.get();
}

} // namespace

int FirstFreeSoundSlot() {
    for (int i = 0; i < SoundSlotCount; ++i) {
        if (SoundTable[static_cast<size_t>(i)].InUse == 0)
            return i;
    }
    return -1;
}

int DuplicateSoundSlot(int slot) {
    SoundBuffer* buffer = BufferOf(slot);
    const int free = FirstFreeSoundSlot();
    if (!buffer || free < 0)
        return -1;
    std::shared_ptr<SoundBuffer> duplicate = buffer->Duplicate();
    if (!duplicate)
        return -1;
    SoundSlot& entry = SoundTable[static_cast<size_t>(free)];
    // Brings InUse, SampleRate and DataSize over in one go; the source's buffer and index come
    // along and must be replaced.
    entry = SoundTable[static_cast<size_t>(slot)];
    entry.Buffer = std::move(duplicate);
    entry.Index = free;
    return free;
}

bool PlaySoundSlot(int slot, std::uint32_t flags, std::optional<ScheduledTime> at,
                   std::optional<Clock::Duration> length) {
    SoundBuffer* buffer = BufferOf(slot);
    return !buffer || buffer->Play(flags, at, length);
}

bool SetSoundVolume(int slot, std::int32_t percent) {
    SoundBuffer* buffer = BufferOf(slot);
    // 100 gives 0, 50 gives -1500 and 0 gives -3000; the 64-bit product can't overflow before it
    // is clamped to int.
    const long long hundredths = 30LL * percent - 3000;
    return buffer &&
           buffer->SetVolume(static_cast<int>(std::clamp<long long>(hundredths, INT_MIN, INT_MAX)));
}

bool SetSoundFrequency(int slot, std::uint32_t hertz) {
    SoundBuffer* buffer = BufferOf(slot);
    return buffer && buffer->SetFrequency(hertz);
}

bool StopSoundSlot(int slot) {
    if (SoundBuffer* buffer = BufferOf(slot))
        buffer->Stop();
    return true;
}
