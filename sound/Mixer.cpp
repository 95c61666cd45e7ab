#include "Mixer.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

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

// One buffer's playback: the sounding part and, after a stop, its fading tail.
struct Mixer::Voice {
    struct Play {
        bool active = false;
        double position = 0; // in frames of the sample
        double step = 1;     // sample frames per output frame
        bool fading = false;
        double fadeLeft = 0; // in frames of the sample
    };
    Samples samples;
    Play main;
    Play tail;
    double frequency = 0; // 0: the sample's own rate
    float gain = 1;
};

namespace {

constexpr std::size_t MaxVoices = 1024;
constexpr std::size_t MaxPending = 8192;

// Sample value i of PCM data of `bits` bits as a float in -1 to 1.
float PcmSample(const std::byte* p, int bits) {
    switch (bits) {
    case 8:
        return (static_cast<float>(std::to_integer<std::uint8_t>(p[0])) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(qFromLittleEndian<qint16>(p)) / 32768.0f;
    case 24: {
        std::uint32_t u = std::to_integer<std::uint32_t>(p[0]) | (std::to_integer<std::uint32_t>(p[1]) << 8) |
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

} // namespace

// The handle the sound table keeps: requests go to the mixer through its queue.
class MixerBuffer : public SoundBuffer {
public:
    MixerBuffer(std::shared_ptr<Mixer> mixer, int voice) : mixer_(std::move(mixer)), voice_(voice) {}
    ~MixerBuffer() override { Send(Mixer::Command::Release, std::nullopt, 0); }

    bool Play(std::uint32_t, std::optional<Clock::TimePoint> at) override {
        Send(Mixer::Command::Play, at, 0);
        return true;
    }
    void Stop(std::optional<Clock::TimePoint> at) override { Send(Mixer::Command::Stop, at, 0); }
    bool SetVolume(int hundredths) override {
        if (hundredths < -10000 || hundredths > 0)
            return false;
        Send(Mixer::Command::Volume, std::nullopt, std::pow(10.0, hundredths / 2000.0));
        return true;
    }
    bool SetFrequency(std::uint32_t hertz) override {
        if (hertz != 0 && (hertz < MinFrequency || hertz > MaxFrequency))
            return false;
        Send(Mixer::Command::Frequency, std::nullopt, hertz);
        return true;
    }

private:
    void Send(Mixer::Command::Kind kind, std::optional<Clock::TimePoint> at, double value) {
        Mixer::Command command;
        command.kind = kind;
        command.voice = voice_;
        command.timed = at.has_value();
        command.at = at.value_or(Clock::TimePoint());
        command.value = value;
        mixer_->Send(command);
    }

    std::shared_ptr<Mixer> mixer_;
    int voice_;
};

Mixer::Mixer(int rate, int channels, int latencyFrames, std::unique_ptr<FrameClock> clock)
    : rate_(rate), channels_(channels), latencyFrames_(latencyFrames), clock_(std::move(clock)) {
    attached_.reserve(MaxVoices);
    pending_.reserve(MaxPending);
}

Mixer::~Mixer() = default;

std::shared_ptr<SoundBuffer> Mixer::CreateBuffer(const BufferDescription& description,
                                                 std::span<const std::byte> data) {
    if (!FormatAccepted(description) || voices_.size() >= MaxVoices)
        return nullptr;
    const WaveFormat& format = description.format;
    auto voice = std::make_unique<Voice>();
    Samples& samples = voice->samples;
    // More than two channels are mixed down to one.
    samples.channels = format.channels == 2 ? 2 : 1;
    samples.frames = description.bufferBytes / format.blockAlign;
    samples.rate = format.samplesPerSec;
    const int bytesPerSample = format.bitsPerSample / 8;
    // Only the samples given are kept: the rest of the buffer is silence that costs
    // no memory, so a header declaring far more data than the file holds is cheap.
    const std::int64_t framesGiven = std::min<std::int64_t>(samples.frames, static_cast<std::int64_t>(data.size() / format.blockAlign));
    try {
        samples.data.assign(static_cast<size_t>(framesGiven) * samples.channels, 0.0f);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (std::int64_t frame = 0; frame < framesGiven; ++frame) {
        const std::byte* p = data.data() + frame * format.blockAlign;
        if (samples.channels == 2) {
            samples.data[static_cast<size_t>(2 * frame)] = PcmSample(p, format.bitsPerSample);
            samples.data[static_cast<size_t>(2 * frame + 1)] = PcmSample(p + bytesPerSample, format.bitsPerSample);
        } else {
            float sum = 0;
            for (int c = 0; c < format.channels; ++c)
                sum += PcmSample(p + c * bytesPerSample, format.bitsPerSample);
            samples.data[static_cast<size_t>(frame)] = sum / static_cast<float>(format.channels);
        }
    }
    Command attach;
    attach.kind = Command::Attach;
    attach.voice = static_cast<int>(voices_.size());
    attach.attach = voice.get();
    voices_.push_back(std::move(voice));
    Send(attach);
    return std::make_shared<MixerBuffer>(shared_from_this(), attach.voice);
}

void Mixer::Send(const Command& command) {
    // The audio thread empties the queue every period; a full queue only waits for it.
    for (int tries = 0; !queue_.Push(command) && tries < 1000; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Mixer::Receive() {
    while (std::optional<Command> received = queue_.Pop()) {
        Command command = *received;
        if (command.timed) {
            command.frame = static_cast<std::int64_t>(std::llround(clock_->FrameAt(command.at))) + latencyFrames_;
        } else {
            // Untimed requests keep their order behind the ones sent before them.
            command.frame = lastCommandFrame_;
        }
        command.frame = std::max(command.frame, renderedFrames_);
        lastCommandFrame_ = command.frame;
        if (pending_.size() == MaxPending) {
            Apply(command);
            continue;
        }
        // Keep pending requests ordered by frame, equal frames in the order sent.
        auto place = std::upper_bound(pending_.begin(), pending_.end(), command.frame,
                                      [](std::int64_t frame, const Command& c) { return frame < c.frame; });
        pending_.insert(place, command);
    }
}

void Mixer::Apply(const Command& command) {
    if (command.kind == Command::Attach) {
        if (attached_.size() < MaxVoices)
            attached_.push_back(command.attach);
        return;
    }
    if (command.voice < 0 || static_cast<size_t>(command.voice) >= attached_.size())
        return;
    Voice& voice = *attached_[static_cast<size_t>(command.voice)];
    const double fadeLength = FadeSeconds * voice.samples.rate;
    const auto fadeOut = [&] {
        if (voice.main.active) {
            voice.tail = voice.main;
            voice.tail.fading = true;
            voice.tail.fadeLeft = fadeLength;
        }
        voice.main = Voice::Play{};
    };
    switch (command.kind) {
    case Command::Play:
        // A sound still playing fades out under the new start, so a restart never clicks.
        fadeOut();
        voice.main.active = true;
        voice.main.step = (voice.frequency == 0 ? voice.samples.rate : voice.frequency) / rate_;
        break;
    case Command::Stop:
        fadeOut();
        break;
    case Command::Volume:
        voice.gain = static_cast<float>(command.value);
        break;
    case Command::Frequency:
        voice.frequency = command.value;
        if (voice.main.active)
            voice.main.step = (voice.frequency == 0 ? voice.samples.rate : voice.frequency) / rate_;
        break;
    case Command::Release:
        voice.main = Voice::Play{};
        voice.tail = Voice::Play{};
        break;
    case Command::Attach:
        break;
    }
}

void Mixer::Render(float* out, int frames) {
    clock_->PeriodStart(renderedFrames_, frames);
    Receive();
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * channels_);
    int done = 0;
    size_t next = 0;
    while (done < frames) {
        while (next < pending_.size() && pending_[next].frame <= renderedFrames_ + done)
            Apply(pending_[next++]);
        int until = frames;
        if (next < pending_.size())
            until = static_cast<int>(std::min<std::int64_t>(frames, pending_[next].frame - renderedFrames_));
        RenderSegment(out + static_cast<size_t>(done) * channels_, until - done);
        done = until;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(next));
    for (int i = 0; i < frames * channels_; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    renderedFrames_ += frames;
    published_.store(renderedFrames_, std::memory_order_release);
}

void Mixer::RenderSegment(float* out, int frames) {
    for (Voice* voice : attached_) {
        const Samples& s = voice->samples;
        const double fadeLength = FadeSeconds * s.rate;
        for (Voice::Play* play : {&voice->main, &voice->tail}) {
            for (int i = 0; i < frames && play->active; ++i) {
                const auto index = static_cast<std::int64_t>(play->position);
                if (index >= s.frames) {
                    play->active = false; // a one-shot sound ends by itself
                    break;
                }
                const auto frac = static_cast<float>(play->position - static_cast<double>(index));
                float gain = voice->gain;
                if (play->fading) {
                    gain *= static_cast<float>(0.5 * (1 - std::cos(std::numbers::pi * play->fadeLeft / fadeLength)));
                    play->fadeLeft -= play->step;
                    if (play->fadeLeft <= 0)
                        play->active = false;
                }
                for (int c = 0; c < channels_; ++c) {
                    const int sc = std::min(c, s.channels - 1);
                    const float a = s.At(index, sc);
                    const float b = s.At(index + 1, sc);
                    out[i * channels_ + c] += gain * (a + frac * (b - a));
                }
                play->position += play->step;
            }
        }
    }
}
