#include "SoundTable.h"

#include <algorithm>
#include <climits>

std::array<SoundSlot, SoundSlotCount> SoundTable;
bool SoundsLoaded = false;
std::int32_t ToneBuffer = 0;

namespace {

SoundBuffer* BufferOf(int slot) {
    if (slot < 0 || slot >= SoundSlotCount)
        return nullptr;
    return SoundTable[static_cast<size_t>(slot)].Buffer.get();
}

} // namespace

bool PlaySoundSlot(int slot, std::uint32_t flags, std::optional<Clock::TimePoint> at) {
    SoundBuffer* buffer = BufferOf(slot);
    return !buffer || buffer->Play(flags, at);
}

bool SetSoundVolume(int slot, std::int32_t percent) {
    SoundBuffer* buffer = BufferOf(slot);
    const long long hundredths = 30LL * percent - 3000;
    return buffer && buffer->SetVolume(static_cast<int>(std::clamp<long long>(hundredths, INT_MIN, INT_MAX)));
}

bool SetSoundFrequency(int slot, std::uint32_t hertz) {
    SoundBuffer* buffer = BufferOf(slot);
    return buffer && buffer->SetFrequency(hertz);
}

bool StopSoundSlot(int slot, std::optional<Clock::TimePoint> at) {
    if (SoundBuffer* buffer = BufferOf(slot))
        buffer->Stop(at);
    return true;
}
