#include "SoundDevice.h"

#include "Mixer.h"
#include "ServerLatency.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <string_view>

namespace {

// Timing does not depend on the period; a short one (about 10 ms) lets Go, Stop and
// Pause be heard at once. The audio thread runs at real-time priority where it may, so
// a busy machine does not starve it.
constexpr double PeriodSeconds = 0.010;
constexpr int FallbackRate = 48000;

// SDL's reason for the last failure, or a plain one when it gave none.
std::string SdlFailure() {
    const char* error = SDL_GetError();
    return error && *error ? std::string(error) : std::string("no usable sound output");
}

} // namespace

std::unique_ptr<SoundDevice> SoundDevice::Open(const Options& options, std::string& reason) {
    // Signals are the window program's to handle: SDL must not swallow SIGINT or SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The audio thread asks for real-time scheduling where the system grants it.
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Dorvane");
    // SDL asks a PulseAudio server (or PipeWire through its PulseAudio interface) to
    // buffer a single period, which a busy or virtual machine can run dry mid-tone; the
    // server keeps 30 ms instead, still fed a period at a time. A value set for the
    // process is kept.
    setenv("PULSE_LATENCY_MSEC", "30", 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SdlFailure();
        return nullptr;
    }
    std::unique_ptr<SoundDevice> device(new SoundDevice(options));
    SDL_AudioSpec preferred{};
    SDL_AudioSpec wanted{};
    wanted.freq = SDL_GetDefaultAudioInfo(nullptr, &preferred, 0) == 0 && preferred.freq > 0
                      ? preferred.freq
                      : FallbackRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples =
        static_cast<Uint16>(std::bit_ceil(static_cast<unsigned>(PeriodSeconds * wanted.freq)));
    const int anyChange = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                          SDL_AUDIO_ALLOW_SAMPLES_CHANGE;
    bool opened = device->OpenStream(wanted, anyChange);
    if (opened && device->obtained_->format != AUDIO_F32SYS &&
        device->obtained_->format != AUDIO_S16SYS) {
        // Only float and 16-bit streams are fed directly; for others SDL converts.
        device->ReleaseStream();
        opened = device->OpenStream(wanted, anyChange & ~SDL_AUDIO_ALLOW_FORMAT_CHANGE);
    }
    if (!opened) {
        reason = SdlFailure();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const int rate = device->obtained_->freq;
    const int period = device->obtained_->samples;
    // How far after its scheduled time a schedule's first tone sounds: a request may
    // come up to the allowed lateness after its time and then wait up to a period for
    // the audio thread. Later tones of a run are sent ahead of their time.
    const int latency =
        period + static_cast<int>(std::chrono::duration<double>(MaxRequestLateness).count() * rate);
    std::unique_ptr<FrameClock> clock =
        options.makeClock ? options.makeClock(rate) : std::make_unique<DllFrameClock>(rate);
    device->mixer_ = std::make_shared<Mixer>(rate, 2, latency, std::move(clock));
    // A period is asked for while the one before it still plays, so each frame waits at
    // least a period in the output before it is heard; a sound server says how long.
    device->streamDelay_ = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(static_cast<double>(period) / rate));
    const std::string_view driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
    if (driver != "disk" && driver != "dummy")
        device->serverLatency_ = std::make_unique<ServerLatency>();
    device->mixer_->SetOutputDelay(device->streamDelay_);
    device->scratch_.resize(static_cast<size_t>(period) * 2);
    device->mixer_->SetRequestHook([raw = device.get()] { return raw->Wake(); });
    device->idleTimer_.setSingleShot(true);
    QObject::connect(&device->idleTimer_, &QTimer::timeout,
                     [raw = device.get()] { raw->CloseIfIdle(); });
    device->idleTimer_.start(options.idleClose);
    SDL_PauseAudioDevice(device->stream_, 0);
    return device;
}

bool SoundDevice::OpenStream(const SDL_AudioSpec& wanted, int allowedChanges) {
    // Drivers that write to a file or to nowhere have no deadline to keep, and may run
    // flat out: their thread keeps its ordinary priority.
    const std::string_view driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
    priorityRaised_ = driver == "disk" || driver == "dummy";
    SDL_AudioSpec request = wanted;
    request.callback = &SoundDevice::Callback;
    request.userdata = this;
    stream_ = SDL_OpenAudioDevice(nullptr, 0, &request, obtained_.get(), allowedChanges);
    return stream_ != 0;
}

void SoundDevice::ReleaseStream() {
    if (stream_ == 0)
        return;
    SDL_CloseAudioDevice(stream_);
    stream_ = 0;
    streamClosedAt_ = std::chrono::steady_clock::now();
}

SoundDevice::SoundDevice(const Options& options)
    : options_(options), obtained_(std::make_unique<SDL_AudioSpec>()) {}

StreamFormat SoundDevice::Format() const {
    return {obtained_->freq, obtained_->channels, obtained_->format == AUDIO_F32SYS};
}

SoundDevice::~SoundDevice() {
    ReleaseStream();
    // Buffers still held elsewhere keep the mixer: their requests now fail.
    if (mixer_)
        mixer_->SetRequestHook([] { return false; });
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundDevice::Close() {
    idleTimer_.stop();
    closed_ = true;
    ReleaseStream();
}

bool SoundDevice::Wake() {
    if (closed_)
        return false;
    if (stream_ == 0) {
        // The same format as before, so the mixer's rate still holds; SDL converts if
        // the output changed meanwhile.
        const SDL_AudioSpec previous = *obtained_;
        if (!OpenStream(previous, 0)) {
            *obtained_ = previous;
            return false;
        }
        const std::chrono::duration<double> closedFor =
            std::chrono::steady_clock::now() - streamClosedAt_;
        mixer_->SkipFrames(static_cast<std::int64_t>(closedFor.count() * obtained_->freq));
        SDL_PauseAudioDevice(stream_, 0);
    }
    idleTimer_.start(options_.idleClose);
    const std::optional<std::chrono::microseconds> server =
        serverLatency_ ? serverLatency_->Latest() : std::nullopt;
    // The server's figure is its buffer's mean fill, and the buffer is topped up a period
    // at a time when it has room for one: a period's first frame, which the mixer's
    // times refer to, waits half a period less than the mean.
    mixer_->SetOutputDelay(server ? Clock::Duration(*server) - streamDelay_ / 2 : streamDelay_);
    return true;
}

void SoundDevice::CloseIfIdle() {
    if (stream_ != 0 && mixer_->Idle())
        ReleaseStream();
    else if (stream_ != 0)
        idleTimer_.start(options_.idleClose);
}

namespace {

// Real-time scheduling for the calling thread where the system grants it (to root, or
// through an RLIMIT_RTPRIO); otherwise the thread stays as it is. The mixer's work per
// period is tiny, so a real-time audio thread cannot starve the rest of the system.
void RaiseAudioThreadPriority() {
    sched_param param{};
    param.sched_priority =
        std::min(sched_get_priority_min(SCHED_RR) + 9, sched_get_priority_max(SCHED_RR));
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

} // namespace

void SoundDevice::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto& device = *static_cast<SoundDevice*>(self);
    // SDL asks for a higher priority through the desktop's real-time service, which a
    // machine may not have; each new stream's thread asks once more by itself.
    if (!device.priorityRaised_.exchange(true, std::memory_order_relaxed))
        RaiseAudioThreadPriority();
    const bool isFloat = device.obtained_->format == AUDIO_F32SYS;
    const int frameBytes = 2 * (isFloat ? 4 : 2);
    int frames = bytes / frameBytes;
    while (frames > 0) {
        const int chunk = std::min(frames, static_cast<int>(device.scratch_.size() / 2));
        device.mixer_->Render(device.scratch_.data(), chunk, std::chrono::steady_clock::now());
        if (isFloat) {
            std::memcpy(stream, device.scratch_.data(), static_cast<size_t>(chunk) * frameBytes);
        } else {
            auto* out = reinterpret_cast<Sint16*>(stream);
            for (int i = 0; i < chunk * 2; ++i)
                out[i] = static_cast<Sint16>(
                    std::lround(device.scratch_[static_cast<size_t>(i)] * 32767.0f));
        }
        stream += static_cast<size_t>(chunk) * frameBytes;
        frames -= chunk;
    }
}
