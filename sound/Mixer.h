#pragma once

#include "FrameClock.h"
#include "SoundBuffer.h"
#include "SpscQueue.h"
#include "WaveFormat.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

// A software mixer of static sound buffers. The window thread makes buffers and sends
// their requests; the audio thread renders the mix. Each timed request is placed at
// the frame its time maps to plus a fixed latency, so every tone and gap is
// sample-exact whatever the audio period. A stop fades the sound out over the length
// of the sample's own rise (5 ms of the sample's time) instead of cutting it.
class Mixer : public std::enable_shared_from_this<Mixer> {
public:
    // `rate`: output frames per second; `channels`: 1 or 2 (interleaved);
    // `latencyFrames`: how far after its time a timed request sounds.
    Mixer(int rate, int channels, int latencyFrames, std::unique_ptr<FrameClock> clock);
    ~Mixer();

    // Window thread. A buffer holding `data` (PCM as `description` says; a shorter
    // `data` is padded with silence), or nullptr when the format or size is refused.
    std::shared_ptr<SoundBuffer> CreateBuffer(const BufferDescription& description,
                                              std::span<const std::byte> data);

    // Audio thread. Mixes the next `frames` frames into `out` (interleaved floats,
    // each within -1 to 1). Never blocks, allocates or locks.
    void Render(float* out, int frames);

    // Frames rendered so far; any thread.
    std::int64_t RenderedFrames() const { return published_.load(std::memory_order_acquire); }
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // The stop fade's length in the sample's own time, in seconds.
    static constexpr double FadeSeconds = 0.005;

private:
    friend class MixerBuffer;
    struct Samples;
    struct Voice;
    struct Command {
        enum Kind { Attach, Play, Stop, Volume, Frequency, Release } kind = Play;
        int voice = 0;
        bool timed = false;
        Clock::TimePoint at{};
        double value = 0;
        Voice* attach = nullptr;
        std::int64_t frame = 0; // set by the audio thread
    };

    void Send(const Command& command);
    void Receive();
    void Apply(const Command& command);
    void RenderSegment(float* out, int frames);

    int rate_;
    int channels_;
    int latencyFrames_;
    std::unique_ptr<FrameClock> clock_;
    SpscQueue<Command, 4096> queue_;

    // Window thread: every voice ever made, alive until the mixer ends.
    std::vector<std::unique_ptr<Voice>> voices_;
    // Audio thread: the attached voices and the requests not yet due, by frame.
    std::vector<Voice*> attached_;
    std::vector<Command> pending_;
    std::int64_t renderedFrames_ = 0;
    std::int64_t lastCommandFrame_ = 0;
    std::atomic<std::int64_t> published_{0};
};
