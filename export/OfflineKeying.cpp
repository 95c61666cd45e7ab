#include "OfflineKeying.h"

#include "sound/Mixer.h"
#include "sound/SoundBuffer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Frames rendered and handed to the encoder at a time: memory stays the same whatever
// the text's length.
constexpr std::int64_t BlockFrames = 8192;

} // namespace

double RunFrameClock::FrameAt(Clock::TimePoint t) const {
    // The run's frame less a whole number: the same fraction, so it rounds the same way.
    return std::chrono::duration<double>(t - origin_).count() * rate_ - static_cast<double>(first_);
}

OfflineKeying::OfflineKeying(Mixer& mixer, SoundBuffer& tone, Clock::TimePoint origin,
                             Clock::Duration elapsed,
                             std::function<void(std::span<const float>)> sink)
    : mixer_(mixer), tone_(tone), origin_(origin), sink_(std::move(sink)), elapsed_(elapsed),
      rendered_(FrameBefore(elapsed, mixer.Rate())), block_(static_cast<size_t>(BlockFrames)) {}

void OfflineKeying::PlayTone(int pitch, int duration) {
    Sound(pitch, Milliseconds(duration));
}

void OfflineKeying::PlayToneBetween(int pitch, std::int64_t start, std::int64_t end) {
    MoveTo(start);
    Sound(pitch, TimeOf(end, mixer_.Rate()) - TimeOf(start, mixer_.Rate()));
}

void OfflineKeying::MoveTo(std::int64_t frame) {
    elapsed_ = TimeOf(frame, mixer_.Rate());
}

void OfflineKeying::Sound(int pitch, Clock::Duration length) {
    // Everything before the tone is rendered first, so that the mixer only ever holds
    // the requests of the tone at hand.
    RenderUntil(FrameAt(elapsed_));
    // As the window does: full volume (0 dB) and the pitch as the sample's playback rate.
    tone_.SetVolume(0);
    tone_.SetFrequency(static_cast<std::uint32_t>(pitch));
    // A schedule of its own: placed by its own time rather than carried on from the
    // run's first tone, so a run resumed part-way places it alike.
    tone_.Play(0, ScheduledTime{origin_ + elapsed_, ++schedule_}, length);
    elapsed_ += length;
}

void OfflineKeying::Pause(int ms) {
    elapsed_ += Milliseconds(ms);
}

void OfflineKeying::Finish() {
    RenderUntil(FramesOf(elapsed_, mixer_.Rate()));
}

std::int64_t OfflineKeying::FramesOf(Clock::Duration length, int rate) {
    const std::chrono::duration<double> seconds = length;
    return std::llround(seconds.count() * rate);
}

double OfflineKeying::RenderedSeconds() const {
    return static_cast<double>(rendered_) / mixer_.Rate();
}

Clock::Duration OfflineKeying::TimeOf(std::int64_t frame, int rate) {
    const std::chrono::duration<double> seconds(static_cast<double>(frame) / rate);
    return std::chrono::round<Clock::Duration>(seconds);
}

std::int64_t OfflineKeying::FrameBefore(Clock::Duration time, int rate) {
    // As the mixer's clock reckons the time's frame.
    return static_cast<std::int64_t>(
        std::floor(std::chrono::duration<double>(time).count() * rate));
}

std::int64_t OfflineKeying::FrameAt(Clock::Duration time) const {
    // Whole frames at or before the time: the mixer rounds a request's frame to the
    // nearest, so a request sent now is never behind what was rendered.
    using Nanoseconds = std::chrono::nanoseconds;
    const auto ns = std::chrono::duration_cast<Nanoseconds>(time).count();
    return static_cast<std::int64_t>(ns / 1000 * mixer_.Rate() / 1000000);
}

void OfflineKeying::RenderUntil(std::int64_t frame) {
    while (rendered_ < frame) {
        const std::int64_t frames = std::min(BlockFrames, frame - rendered_);
        mixer_.Render(block_.data(), static_cast<int>(frames), origin_);
        sink_(std::span<const float>(block_.data(), static_cast<size_t>(frames)));
        rendered_ += frames;
    }
}
