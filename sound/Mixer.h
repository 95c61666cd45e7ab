#pragma once

#include "FrameClock.h"
#include "SoundBuffer.h"
#include "SpscQueue.h"
#include "WaveFormat.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// A software mixer of static sound buffers. The window thread makes buffers and sends
// their requests; the audio thread renders the mix.
//
// Timed requests are placed on frames per voice and schedule: the first request of a
// schedule goes `latencyFrames` after the frame its time maps to, and every later one
// exactly as far after the one before as their times are apart. A request that would
// land on a frame the output can no longer replace (one already rendered, for an output
// that takes what it is given), or before the voice's previous request, moves the
// rest of its schedule later with it: latency grows, lengths never change. A new
// schedule is placed afresh (and the latency comes back down) only on a silent voice.
// A stop fades the sound out over the length of the sample's own rise (5 ms of the
// sample's time) instead of cutting it. The window thread may ask when a time of a
// schedule reaches the output, to show what is heard when it is heard.
//
// The sound at a frame is a function of the requests placed, so an output that keeps
// far more sound written ahead than it has played may take back what it has not yet
// played: `Update` places new requests no earlier than the first frame it can still
// replace, and rendering goes on from the first frame they change.
class Mixer : public std::enable_shared_from_this<Mixer> {
  public:
    // `rate`: output frames per second; `channels`: 1 or 2 (interleaved);
    // `latencyFrames`: how far after its time the first request of a schedule sounds.
    Mixer(int rate, int channels, int latencyFrames, std::unique_ptr<FrameClock> clock);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Any thread: how long a rendered frame waits in the output (the stream's buffer,
    // the sound server, the sink) before it is heard; part of every HeardAt answer.
    void SetOutputDelay(Clock::Duration delay);
    // Any thread: how far after its time the first request of a new schedule now sounds,
    // in frames (an output whose clock tells when a frame is heard sets it as it goes).
    void SetLatency(int frames) { latencyFrames_.store(frames, std::memory_order_relaxed); }

    // Window thread. A buffer holding `data` (PCM as `description` says; a shorter
    // `data` is followed by silence up to the described size), or nullptr when the
    // format or size is refused or no more buffers can be made.
    std::shared_ptr<SoundBuffer> CreateBuffer(const BufferDescription& description,
                                              std::span<const std::byte> data);
    // Window thread: `hook` runs before each request is queued, and a false result
    // fails the request; the device opens its stream there on demand.
    void SetRequestHook(std::function<bool()> hook) { requestHook_ = std::move(hook); }
    // Window thread: `notify` runs after each request is queued, to wake the output.
    void SetQueuedHook(std::function<void()> notify) { queuedHook_ = std::move(notify); }

    // Audio thread, for an output that takes what it is given: tells the clock the
    // stream asked at `now`, takes the queued requests and mixes the next `frames` frames
    // into `out` (interleaved floats, each within -1 to 1). Never blocks or locks.
    void Render(float* out, int frames, Clock::TimePoint now);
    // Audio thread, for an output that can replace what it has written ahead: takes the
    // queued requests, placing none before `firstReplaceable` (clamped to what can still
    // be taken back and to what has been rendered), and forgets how to take back frames
    // before it. Returns the frame rendering goes on from: RenderedFrames(), moved back
    // to the first frame the new requests change.
    std::int64_t Update(std::int64_t firstReplaceable);
    // Audio thread: mixes the next `frames` frames into `out`, as Render does, without
    // taking new requests.
    void Mix(float* out, int frames);
    // While no stream runs: counts `frames` frames of silence as rendered, so that
    // schedules go on in step with time across a closed stream.
    void SkipFrames(std::int64_t frames);

    // Any thread: frames rendered so far.
    std::int64_t RenderedFrames() const { return published_.load(std::memory_order_acquire); }
    // Any thread: true when nothing sounds and no request is queued or scheduled.
    bool Idle() const {
        return silent_.load(std::memory_order_acquire) &&
               outstanding_.load(std::memory_order_acquire) == 0;
    }
    int Rate() const { return rate_; }
    // The stop fade's length in the sample's own time, in seconds.
    static constexpr double FadeSeconds = 0.005;
    // Requests that may be queued or scheduled at once; one more fails.
    static constexpr std::size_t MaxRequests = 4096;
    // Buffers a mixer can make in its life.
    static constexpr std::size_t MaxVoices = 1024;

  private:
    friend class MixerBuffer;
    struct Samples;
    struct Voice;
    // What rendering needs of a voice: it changes only where a request applies, so a
    // voice's sound at any frame follows from the state at the request before it.
    struct Play {
        bool active = false;
        std::int64_t startFrame = 0; // the output frame at which...
        double startPosition = 0;    // ...the play stood at this frame of the sample
        double step = 1;             // sample frames per output frame
        bool fading = false;
        std::int64_t fadeFrame = 0; // the output frame its fade began on

        double Position(std::int64_t frame) const {
            return startPosition + static_cast<double>(frame - startFrame) * step;
        }
        // Sample frames of the fade still to come at output frame `frame`.
        double FadeLeft(const Samples& samples, std::int64_t frame) const;
        bool Sounds(const Samples& samples, std::int64_t frame) const;
    };
    struct VoiceState {
        Play main;
        Play tail;            // a stopped play's fade
        double frequency = 0; // 0: the sample's own rate
        float gain = 1;
    };
    struct Command {
        enum Kind { Play, Stop, Cancel, Volume, Frequency } kind = Play;
        Voice* voice = nullptr;
        std::optional<ScheduledTime> at;
        std::optional<Clock::Duration> length; // a play's own stop
        double value = 0;
        std::int64_t frame = 0; // set by the audio thread
        bool own = false;       // a play's stop, made by the mixer itself
        VoiceState before;      // once applied: the voice as it was, to take it back
    };
    struct Lifecycle {
        Voice* voice = nullptr;
        bool attach = false;
    };

    std::shared_ptr<SoundBuffer> MakeBuffer(std::unique_ptr<Voice> voice);
    bool Send(const Command& command);
    void Receive(std::int64_t now);
    void Schedule(Command command, std::int64_t now);
    std::int64_t PlaceFrame(Voice& voice, const std::optional<ScheduledTime>& at, std::int64_t now);
    // Takes back every request applied at or after `frame`: rendering goes on from there.
    void Rewind(std::int64_t frame);
    // Forgets how to take back the requests applied before `frame`.
    void Settle(std::int64_t frame);
    static bool Sounds(const Voice& voice, std::int64_t frame);
    void CancelScheduled(Voice& voice, std::int64_t now);
    void CancelFrom(const Command& cancel, std::int64_t now);
    void Finish(const Command& command);
    void Apply(const Command& command);
    void RenderSegment(float* out, std::int64_t first, int frames);

    // Window thread: when `at` on a schedule of `voice` reaches the output. Until the
    // audio thread has placed that schedule, the least it can be: the latency.
    Clock::TimePoint HeardAt(const Voice& voice, const ScheduledTime& at) const;
    // Audio thread: tells the window thread how far the voice's schedule now lies
    // behind its times.
    void PublishDelay(Voice& voice, std::uint64_t schedule, double frameDelay);

    int rate_;
    int channels_;
    std::atomic<int> latencyFrames_;
    std::atomic<std::int64_t> outputDelayNs_{0};
    std::unique_ptr<FrameClock> clock_;
    std::function<bool()> requestHook_;
    std::function<void()> queuedHook_;
    SpscQueue<Command, MaxRequests> queue_;
    SpscQueue<Lifecycle, 2 * MaxVoices> lifecycle_;
    // Requests sent and not yet applied or dropped.
    std::atomic<std::size_t> outstanding_{0};

    // Window thread: every voice ever made, alive until the mixer ends, so that the
    // audio thread never frees memory.
    std::vector<std::unique_ptr<Voice>> voices_;
    // Audio thread: the attached voices and the requests placed, by frame: first those
    // applied that may still be taken back, then those not yet due.
    std::vector<Voice*> attached_;
    std::vector<Command> pending_;
    std::size_t applied_ = 0;
    std::int64_t renderedFrames_ = 0;
    std::int64_t settled_ = 0;           // no frame before it is rendered again
    std::vector<Command> movedSettings_; // room for CancelScheduled, made once
    std::atomic<std::int64_t> published_{0};
    std::atomic<bool> silent_{true};
};
