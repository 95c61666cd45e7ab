/*
 * Turns small integer handles into calls on sound buffers. A handle is an index into a vector that
 * only grows, so it keeps its meaning as long as the output lives. Loading a file and duplicating
 * a voice both end in AddVoice, which gives out the next index; the later calls find the buffer
 * again through Voice.
 */
#include "ToneOutput.h"

#include "WaveFile.h"

#include <algorithm>
#include <climits>

std::unique_ptr<ToneOutput> ToneOutput::Open(const SoundDevice::Options& options,
                                             std::string& reason) {
    std::unique_ptr<SoundDevice> device = SoundDevice::Open(options, reason);
    if (!device)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<ToneOutput>(new ToneOutput(std::move(device)));
}

ToneOutput::ToneOutput(std::unique_ptr<SoundDevice> device) : device_(std::move(device)) {}

int ToneOutput::LoadWaveFile(const std::string& path, std::uint32_t flags) {
    std::optional<WaveBuffer> loaded = ReadWaveBuffer(path, flags, &device_->GetMixer());
    return loaded ? AddVoice(std::move(loaded->buffer)) : -1;
}

int ToneOutput::AddVoice(std::shared_ptr<SoundBuffer> buffer) {
    voices_.push_back(std::move(buffer));
    return static_cast<int>(voices_.size()) - 1;
}

int ToneOutput::DuplicateVoice(int voice) {
    SoundBuffer* buffer = Voice(voice);
    std::shared_ptr<SoundBuffer> duplicate = buffer ? buffer->Duplicate() : nullptr;
    return duplicate ? AddVoice(std::move(duplicate)) : -1;
}

SoundBuffer* ToneOutput::Voice(int voice) const {
    if (voice < 0 || static_cast<size_t>(voice) >= voices_.size())
        return nullptr;
    // The vector keeps ownership. A null buffer handed to AddVoice still takes a handle, and comes
    // out here just like an unknown one.
    return voices_[static_cast<size_t>(voice)].get();
}

bool ToneOutput::PlaySoundSlot(int voice, std::uint32_t flags, std::optional<ScheduledTime> at,
                               std::optional<Clock::Duration> length) {
    SoundBuffer* buffer = Voice(voice);
    return !buffer || buffer->Play(flags, at, length);
}

void ToneOutput::SoundTone(int voice, int pitch, Clock::Duration length,
                           std::optional<ScheduledTime> at) {
    // The settings go before the start so that the tone begins with them. Their results are
    // dropped: the play is requested even if one is refused.
    SetSoundVolume(voice, 100);
    SetSoundFrequency(voice, static_cast<std::uint32_t>(pitch));
    PlaySoundSlot(voice, 0, at, length);
}

bool ToneOutput::SetSoundVolume(int voice, std::int32_t percent) {
    SoundBuffer* buffer = Voice(voice);
    // 100 percent gives 0, 50 gives -1500 and 0 gives -3000. The product is formed in long long
    // because a large percent times 30 would overflow 32 bits before the clamp.
    const long long hundredths = 30LL * percent - 3000;
    return buffer &&
           buffer->SetVolume(static_cast<int>(std::clamp<long long>(hundredths, INT_MIN, INT_MAX)));
}

bool ToneOutput::SetSoundFrequency(int voice, std::uint32_t hertz) {
    SoundBuffer* buffer = Voice(voice);
    return buffer && buffer->SetFrequency(hertz);
}

bool ToneOutput::StopSoundSlot(int voice) {
    if (SoundBuffer* buffer = Voice(voice))
        buffer->Stop();
    return true;
}

bool ToneOutput::CancelSoundSlot(int voice, const ScheduledTime& from) {
    if (SoundBuffer* buffer = Voice(voice))
        buffer->CancelFrom(from);
    return true;
}

Clock::TimePoint ToneOutput::HeardAt(int voice, const ScheduledTime& at) const {
    const SoundBuffer* buffer = Voice(voice);
    return buffer ? buffer->HeardAt(at) : at.at;
}

void ToneOutput::Close() {
    device_->Close();
}
