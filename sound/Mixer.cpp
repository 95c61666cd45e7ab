#include "Mixer.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

// A sound's samples as floats, one interleaved frame of one or two channels each.
struct Mixer::Samples {
    std::vector<float> data;
    int channels = 1;
    std::int64_t frames = 0; // the buffer's length; past `data` it holds silence
    double rate = 0;

    float At(std::int64_t frame, int channel) const {
        const auto i = static_cast<size_t>(frame * channels + channel);
        return i < data.size() ? data[i] : 0.0f;
    }
};

// One buffer's playback: the sounding part and, after a stop, its fading tail; and,
// for the audio thread, where its schedule stands.
struct Mixer::Voice {
    std::shared_ptr<const Samples> samples;
    VoiceState state;

    // Audio thread.
    bool released = false;
    std::int64_t lastFrame = 0; // frame of the last request placed, a play's stop included
    bool placed = false;        // whether a timed request has been placed
    std::uint64_t schedule = 0; // the schedule of the last timed request
    Clock::TimePoint lastTime;  // its time...
    double lastTimeFrame = 0;   // ...and the frame it was placed on, unrounded

    // Written by the audio thread, read by the window thread: the schedule placed last
    // and how long after its times they reach the output. The sequence count is odd
    // while the two change, so a reader never takes half of an update.
    std::atomic<std::uint32_t> heardSequence{0};
    std::atomic<std::uint64_t> heardSchedule{0};
    std::atomic<std::int64_t> heardDelayNs{0};
};

namespace {

// Sample value of PCM data of `bits` bits at `p` as a float in -1 to 1.
float PcmSample(const std::byte* p, int bits) {
    switch (bits) {
    case 8:
        return (static_cast<float>(std::to_integer<std::uint8_t>(p[0])) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(qFromLittleEndian<qint16>(p)) / 32768.0f;
    case 24: {
        std::uint32_t u = std::to_integer<std::uint32_t>(p[0]) |
                          (std::to_integer<std::uint32_t>(p[1]) << 8) |
                          (std::to_integer<std::uint32_t>(p[2]) << 16);
        if (u & 0x800000u)
            u |= 0xFF000000u;
        return static_cast<float>(static_cast<std::int32_t>(u)) / 8388608.0f;
    }
    default:
        return static_cast<float>(static_cast<double>(qFromLittleEndian<qint32>(p)) / 2147483648.0);
    }
}

bool FormatAccepted(const BufferDescription& d) {
    const WaveFormat& f = d.format;
    const bool bitsOk = f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 ||
                        f.bitsPerSample == 32;
    return f.formatTag == WaveFormatPcm && f.channels > 0 && bitsOk &&
           f.blockAlign == f.channels * (f.bitsPerSample / 8) && f.samplesPerSec >= MinFrequency &&
           f.samplesPerSec <= MaxFrequency && d.bufferBytes >= MinBufferBytes &&
           d.bufferBytes <= MaxBufferBytes;
}

double Seconds(Clock::Duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

// The handle the sound table keeps: requests go to the mixer through its queue. It
// stands for one voice, which it releases when it goes, so it cannot be copied.
class MixerBuffer : public SoundBuffer {
  public:
    MixerBuffer(std::shared_ptr<Mixer> mixer, Mixer::Voice* voice)
        : mixer_(std::move(mixer)), voice_(voice) {}
    MixerBuffer(const MixerBuffer&) = delete;
    MixerBuffer& operator=(const MixerBuffer&) = delete;
    ~MixerBuffer() override { mixer_->lifecycle_.Push({voice_, false}); }

    bool Play(std::uint32_t, std::optional<ScheduledTime> at,
              std::optional<Clock::Duration> length) override {
        Mixer::Command command = Make(Mixer::Command::Play, 0);
        command.at = at;
        command.length = length;
        return mixer_->Send(command);
    }
    bool Stop() override { return mixer_->Send(Make(Mixer::Command::Stop, 0)); }
    bool CancelFrom(const ScheduledTime& from) override {
        Mixer::Command command = Make(Mixer::Command::Cancel, 0);
        command.at = from;
        return mixer_->Send(command);
    }
    bool SetVolume(int hundredths) override {
        if (hundredths < -10000 || hundredths > 0)
            return false;
        return mixer_->Send(Make(Mixer::Command::Volume, std::pow(10.0, hundredths / 2000.0)));
    }
    bool SetFrequency(std::uint32_t hertz) override {
        if (hertz != 0 && (hertz < MinFrequency || hertz > MaxFrequency))
            return false;
        return mixer_->Send(Make(Mixer::Command::Frequency, hertz));
    }
    Clock::TimePoint HeardAt(const ScheduledTime& at) const override {
        return mixer_->HeardAt(*voice_, at);
    }
    std::shared_ptr<SoundBuffer> Duplicate() override {
        auto voice = std::make_unique<Mixer::Voice>();
        voice->samples = voice_->samples;
        return mixer_->MakeBuffer(std::move(voice));
    }

  private:
    Mixer::Command Make(Mixer::Command::Kind kind, double value) const {
        Mixer::Command command;
        command.kind = kind;
        command.voice = voice_;
        command.value = value;
        return command;
    }

    std::shared_ptr<Mixer> mixer_;
    Mixer::Voice* voice_;
};

Mixer::Mixer(int rate, int channels, int latencyFrames, std::unique_ptr<FrameClock> clock)
    : rate_(rate), channels_(channels), latencyFrames_(latencyFrames), clock_(std::move(clock)) {
    attached_.reserve(MaxVoices);
    // Every outstanding request, the stops of the plays among them, and the stop of
    // the one play per voice that may already sound.
    pending_.reserve(2 * MaxRequests + MaxVoices);
    movedSettings_.reserve(MaxRequests);
}

Mixer::~Mixer() = default;

std::shared_ptr<SoundBuffer> Mixer::CreateBuffer(const BufferDescription& description,
                                                 std::span<const std::byte> data) {
    if (!FormatAccepted(description))
        return nullptr;
    const WaveFormat& format = description.format;
    auto samples = std::make_shared<Samples>();
    // More than two channels are mixed down to one.
    samples->channels = format.channels == 2 ? 2 : 1;
    samples->frames = description.bufferBytes / format.blockAlign;
    samples->rate = format.samplesPerSec;
    const int bytesPerSample = format.bitsPerSample / 8;
    // Only the samples given are kept: the rest of the buffer is silence that costs
    // no memory, so a header declaring far more data than the file holds is cheap.
    const std::int64_t framesGiven = std::min<std::int64_t>(
        samples->frames, static_cast<std::int64_t>(data.size() / format.blockAlign));
    try {
        samples->data.assign(static_cast<size_t>(framesGiven) * samples->channels, 0.0f);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (std::int64_t frame = 0; frame < framesGiven; ++frame) {
        const std::byte* p = data.data() + frame * format.blockAlign;
        if (samples->channels == 2) {
            samples->data[static_cast<size_t>(2 * frame)] = PcmSample(p, format.bitsPerSample);
            samples->data[static_cast<size_t>(2 * frame + 1)] =
                PcmSample(p + bytesPerSample, format.bitsPerSample);
        } else {
            float sum = 0;
            for (int c = 0; c < format.channels; ++c)
                sum += PcmSample(p + c * bytesPerSample, format.bitsPerSample);
            samples->data[static_cast<size_t>(frame)] = sum / static_cast<float>(format.channels);
        }
    }
    auto voice = std::make_unique<Voice>();
    voice->samples = std::move(samples);
    return MakeBuffer(std::move(voice));
}

std::shared_ptr<SoundBuffer> Mixer::MakeBuffer(std::unique_ptr<Voice> voice) {
    // The lifecycle queue holds an attach and a release for every voice there can be,
    // so neither is ever refused.
    if (voices_.size() >= MaxVoices)
        return nullptr;
    Voice* attached = voice.get();
    voices_.push_back(std::move(voice));
    lifecycle_.Push({attached, true});
    return std::make_shared<MixerBuffer>(shared_from_this(), attached);
}

bool Mixer::Send(const Command& command) {
    if (requestHook_ && !requestHook_())
        return false;
    // The queue has room for every outstanding request, so a push below never fails.
    if (outstanding_.load(std::memory_order_acquire) >= MaxRequests)
        return false;
    outstanding_.fetch_add(1, std::memory_order_acq_rel);
    queue_.Push(command);
    if (queuedHook_)
        queuedHook_();
    return true;
}

void Mixer::SkipFrames(std::int64_t frames) {
    renderedFrames_ += frames;
    Settle(renderedFrames_);
    published_.store(renderedFrames_, std::memory_order_release);
}

std::int64_t Mixer::Update(std::int64_t firstReplaceable) {
    const std::int64_t now = std::clamp(firstReplaceable, settled_, renderedFrames_);
    Settle(now);
    Receive(now);
    // The clock learns as the stream plays: what a schedule placed earlier is heard
    // after is told afresh, so the picture follows the clock's best answer.
    for (Voice* voice : attached_)
        if (voice->placed)
            PublishDelay(*voice, voice->schedule,
                         voice->lastTimeFrame - clock_->FrameAt(voice->lastTime));
    published_.store(renderedFrames_, std::memory_order_release);
    return renderedFrames_;
}

void Mixer::Settle(std::int64_t frame) {
    settled_ = std::max(settled_, frame);
    std::size_t settled = 0;
    while (settled < applied_ && pending_[settled].frame < settled_)
        Finish(pending_[settled++]);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(settled));
    applied_ -= settled;
}

void Mixer::Rewind(std::int64_t frame) {
    if (frame >= renderedFrames_)
        return;
    // Later requests first, so each voice ends as it was before the earliest of its own.
    while (applied_ > 0 && pending_[applied_ - 1].frame >= frame) {
        --applied_;
        pending_[applied_].voice->state = pending_[applied_].before;
    }
    renderedFrames_ = frame;
}

void Mixer::Receive(std::int64_t now) {
    // Attaches come before the requests sent after them; a released voice's requests
    // are dropped.
    while (std::optional<Lifecycle> change = lifecycle_.Pop()) {
        Voice& voice = *change->voice;
        if (change->attach) {
            attached_.push_back(&voice);
            continue;
        }
        // Gone at once, with all it had placed: nothing brings its sound back.
        voice.released = true;
        std::size_t before = 0;
        for (std::size_t i = 0; i < applied_; ++i)
            before += pending_[i].voice == &voice;
        std::erase_if(pending_, [&](const Command& c) {
            if (c.voice != &voice)
                return false;
            Finish(c);
            return true;
        });
        applied_ -= before;
        voice.state = VoiceState{};
        std::erase(attached_, &voice);
    }
    while (std::optional<Command> received = queue_.Pop()) {
        if (received->voice->released)
            Finish(*received);
        else
            Schedule(*received, now);
    }
}

void Mixer::Schedule(Command command, std::int64_t now) {
    Voice& voice = *command.voice;
    switch (command.kind) {
    case Command::Stop:
        // At once: settings still waiting take effect now, plays waiting are dropped.
        Rewind(now);
        CancelScheduled(voice, now);
        command.frame = now;
        voice.lastFrame = now;
        break;
    case Command::Cancel:
        CancelFrom(command, now);
        Finish(command);
        return;
    case Command::Volume:
    case Command::Frequency:
        // After what the voice already has scheduled, so a sounding tone keeps its pitch.
        command.frame = std::max(now, voice.lastFrame);
        break;
    case Command::Play:
        command.frame = PlaceFrame(voice, command.at, now);
        voice.lastFrame = command.frame;
        break;
    }
    Rewind(command.frame);
    const auto insert = [&](const Command& c) {
        // Ordered by frame, equal frames in the order sent.
        auto place = std::upper_bound(
            pending_.begin() + static_cast<std::ptrdiff_t>(applied_), pending_.end(), c.frame,
            [](std::int64_t frame, const Command& p) { return frame < p.frame; });
        pending_.insert(place, c);
    };
    insert(command);
    if (command.kind == Command::Play && command.length) {
        Command stop;
        stop.kind = Command::Stop;
        stop.voice = &voice;
        stop.own = true;
        stop.frame = command.frame + std::llround(Seconds(*command.length) * rate_);
        voice.lastFrame = stop.frame;
        insert(stop);
    }
}

bool Mixer::Sounds(const Voice& voice, std::int64_t frame) {
    return voice.state.main.Sounds(*voice.samples, frame) ||
           voice.state.tail.Sounds(*voice.samples, frame);
}

bool Mixer::Play::Sounds(const Samples& samples, std::int64_t frame) const {
    if (!active || Position(frame) >= static_cast<double>(samples.frames))
        return false;
    return !fading || FadeLeft(samples, frame) > 0 || frame == fadeFrame;
}

double Mixer::Play::FadeLeft(const Samples& samples, std::int64_t frame) const {
    return FadeSeconds * samples.rate - static_cast<double>(frame - fadeFrame) * step;
}

std::int64_t Mixer::PlaceFrame(Voice& voice, const std::optional<ScheduledTime>& at,
                               std::int64_t now) {
    const std::int64_t earliest = std::max(now, voice.lastFrame);
    if (!at)
        return earliest;
    double frame = 0;
    if (voice.placed && at->schedule == voice.schedule) {
        frame = voice.lastTimeFrame + Seconds(at->at - voice.lastTime) * rate_;
    } else {
        frame = clock_->FrameAt(at->at) + latencyFrames_.load(std::memory_order_relaxed);
        // A new schedule on a voice that still sounds keeps the old one's pace rather
        // than shortening the silence between them. Whether it sounds is a question
        // about the first frame the schedule may take, so what follows it is taken back.
        // Settings sent ahead of a play wait in the list too, but nothing of a play does.
        Rewind(now);
        const bool silent = !Sounds(voice, now) && voice.lastFrame <= now;
        if (voice.placed && !silent)
            frame = std::max(frame, voice.lastTimeFrame + Seconds(at->at - voice.lastTime) * rate_);
        voice.schedule = at->schedule;
        voice.placed = true;
    }
    // Too late for its frame: the rest of the schedule moves with it.
    frame = std::max(frame, static_cast<double>(earliest));
    voice.lastTime = at->at;
    voice.lastTimeFrame = frame;
    PublishDelay(voice, at->schedule, frame - clock_->FrameAt(at->at));
    return std::llround(frame);
}

void Mixer::PublishDelay(Voice& voice, std::uint64_t schedule, double frameDelay) {
    const auto delay = std::llround(frameDelay * 1e9 / rate_);
    const std::uint32_t sequence = voice.heardSequence.load();
    voice.heardSequence.store(sequence + 1);
    voice.heardSchedule.store(schedule);
    voice.heardDelayNs.store(delay);
    voice.heardSequence.store(sequence + 2);
}

Clock::TimePoint Mixer::HeardAt(const Voice& voice, const ScheduledTime& at) const {
    std::uint64_t schedule = 0;
    std::int64_t delay = 0;
    // The audio thread's update is a few stores: a reader that meets one simply reads again.
    for (;;) {
        const std::uint32_t before = voice.heardSequence.load();
        schedule = voice.heardSchedule.load();
        delay = voice.heardDelayNs.load();
        if (before % 2 == 0 && voice.heardSequence.load() == before)
            break;
    }
    if (schedule != at.schedule)
        delay = std::llround(static_cast<double>(latencyFrames_.load(std::memory_order_relaxed)) *
                             1e9 / rate_);
    delay += outputDelayNs_.load(std::memory_order_relaxed);
    return at.at + std::chrono::duration_cast<Clock::Duration>(std::chrono::nanoseconds(delay));
}

void Mixer::SetOutputDelay(Clock::Duration delay) {
    outputDelayNs_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count(),
                         std::memory_order_relaxed);
}

void Mixer::CancelScheduled(Voice& voice, std::int64_t now) {
    // Settings still waiting take effect at `now`; plays and stops are dropped.
    std::vector<Command>& settings = movedSettings_;
    settings.clear();
    std::erase_if(pending_, [&](const Command& c) {
        if (c.voice != &voice || c.frame < now)
            return false;
        if (c.kind == Command::Volume || c.kind == Command::Frequency) {
            settings.push_back(c);
            settings.back().frame = now;
        } else {
            Finish(c);
        }
        return true;
    });
    // Settings first, at the stop's frame, in the order they were sent.
    pending_.insert(std::lower_bound(pending_.begin() + static_cast<std::ptrdiff_t>(applied_),
                                     pending_.end(), now,
                                     [](const Command& p, std::int64_t f) { return p.frame < f; }),
                    settings.begin(), settings.end());
}

void Mixer::CancelFrom(const Command& cancel, std::int64_t now) {
    Voice& voice = *cancel.voice;
    const ScheduledTime& from = *cancel.at;
    // Only a schedule placed has plays to cancel, and it maps any of its times to frames
    // from the last one placed.
    if (!voice.placed || from.schedule != voice.schedule)
        return;
    const std::int64_t frame =
        std::llround(voice.lastTimeFrame + Seconds(from.at - voice.lastTime) * rate_);
    Rewind(std::max(frame, now));
    // Settings placed before the frame went ahead of the first cancelled play; they
    // change nothing that sounds, as the play before it has ended there.
    std::erase_if(pending_, [&](const Command& c) {
        if (c.voice != &voice || c.frame < std::max(frame, now))
            return false;
        Finish(c);
        return true;
    });
    // Too late for the first of them: it sounds, and now falls silent.
    if (frame < now) {
        Command silence = cancel;
        silence.frame = now;
        silence.own = true;
        pending_.insert(
            std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(applied_),
                             pending_.end(), now,
                             [](std::int64_t f, const Command& p) { return f < p.frame; }),
            silence);
    }
    voice.lastFrame = std::min(voice.lastFrame, std::max(frame, now));
}

void Mixer::Finish(const Command& command) {
    if (!command.own)
        outstanding_.fetch_sub(1, std::memory_order_acq_rel);
}

void Mixer::Apply(const Command& command) {
    Voice& voice = *command.voice;
    VoiceState& state = voice.state;
    const std::int64_t frame = command.frame;
    const auto fadeOut = [&] {
        if (state.main.Sounds(*voice.samples, frame)) {
            state.tail = state.main;
            state.tail.fading = true;
            state.tail.fadeFrame = frame;
        }
        state.main = Play{};
    };
    const auto step = [&] {
        return (state.frequency == 0 ? voice.samples->rate : state.frequency) / rate_;
    };
    switch (command.kind) {
    case Command::Play:
        // A sound still playing fades out under the new start, so a restart never clicks.
        fadeOut();
        state.main.active = true;
        state.main.startFrame = frame;
        state.main.step = step();
        break;
    case Command::Stop:
    case Command::Cancel: // of a play already sounding
        fadeOut();
        break;
    case Command::Volume:
        state.gain = static_cast<float>(command.value);
        break;
    case Command::Frequency:
        state.frequency = command.value;
        if (state.main.active) {
            state.main.startPosition = state.main.Position(frame);
            state.main.startFrame = frame;
            state.main.step = step();
        }
        break;
    }
}

void Mixer::Render(float* out, int frames, Clock::TimePoint now) {
    clock_->PeriodStart(renderedFrames_, frames, now);
    Update(renderedFrames_);
    Mix(out, frames);
    // What this output takes is never taken back.
    Settle(renderedFrames_);
}

void Mixer::Mix(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * channels_);
    int done = 0;
    while (done < frames) {
        while (applied_ < pending_.size() && pending_[applied_].frame <= renderedFrames_ + done) {
            Command& command = pending_[applied_++];
            command.before = command.voice->state;
            Apply(command);
        }
        int until = frames;
        if (applied_ < pending_.size())
            until = static_cast<int>(
                std::min<std::int64_t>(frames, pending_[applied_].frame - renderedFrames_));
        RenderSegment(out + static_cast<size_t>(done) * channels_, renderedFrames_ + done,
                      until - done);
        done = until;
    }
    for (int i = 0; i < frames * channels_; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    renderedFrames_ += frames;
    published_.store(renderedFrames_, std::memory_order_release);
    const bool sounding = std::any_of(attached_.begin(), attached_.end(),
                                      [&](const Voice* v) { return Sounds(*v, renderedFrames_); });
    silent_.store(!sounding && applied_ == pending_.size(), std::memory_order_release);
}

void Mixer::RenderSegment(float* out, std::int64_t first, int frames) {
    for (Voice* voice : attached_) {
        const Samples& s = *voice->samples;
        const double fadeLength = FadeSeconds * s.rate;
        const float gain = voice->state.gain;
        for (const Play* play : {&voice->state.main, &voice->state.tail}) {
            if (!play->active)
                continue;
            for (int i = 0; i < frames; ++i) {
                const std::int64_t frame = first + i;
                const double position = play->Position(frame);
                const auto index = static_cast<std::int64_t>(position);
                if (index >= s.frames)
                    break; // a one-shot sound ends by itself
                const auto frac = static_cast<float>(position - static_cast<double>(index));
                float level = gain;
                if (play->fading) {
                    const double left = play->FadeLeft(s, frame);
                    if (left <= 0 && frame != play->fadeFrame)
                        break;
                    level *= static_cast<float>(
                        0.5 * (1 - std::cos(std::numbers::pi * left / fadeLength)));
                }
                for (int c = 0; c < channels_; ++c) {
                    const int sc = std::min(c, s.channels - 1);
                    const float a = s.At(index, sc);
                    const float b = s.At(index + 1, sc);
                    out[i * channels_ + c] += level * (a + frac * (b - a));
                }
            }
        }
    }
}
