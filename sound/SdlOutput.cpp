#include "SdlOutput.h"

#include "Mixer.h"
#include "ThreadPriority.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Timing does not depend on the period; a short one (about 10 ms) lets Go, Stop and
// Pause be heard at once, since this output cannot take back what it was given.
constexpr double PeriodSeconds = 0.010;
constexpr int FallbackRate = 48000;

// SDL's reason for the last failure, or a plain one when it gave none.
std::string SdlFailure() {
    const char* error = SDL_GetError();
    return error && *error ? std::string(error) : std::string("no usable sound output");
}

std::string_view CurrentDriver() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "";
}

// Drivers that write to a file or to nowhere have no deadline to keep.
bool Offline() {
    return CurrentDriver() == "disk" || CurrentDriver() == "dummy";
}

// SDL's audio with the driver SDL_AUDIODRIVER names or SDL's own choice; with
// `avoidServers`, the first driver that does not go through a sound server, since none
// answered.
bool StartAudio(bool avoidServers) {
    if (avoidServers) {
        std::string drivers;
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            const std::string_view name = SDL_GetAudioDriver(i);
            if (name != "pulseaudio" && name != "pipewire" && name != "dummy" && name != "disk")
                drivers.append(drivers.empty() ? "" : ",").append(name);
        }
        if (drivers.empty()) {
            SDL_SetError("no sound server answers and no other sound output is available");
            return false;
        }
        SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
    }
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

} // namespace

std::unique_ptr<SdlOutput> SdlOutput::Open(const FrameClockFactory& makeClock, bool avoidServers,
                                           std::string& reason) {
    // Signals are the window program's to handle: SDL must not swallow SIGINT or SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The audio thread asks for real-time scheduling where the system grants it.
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Dorvane");
    if (!StartAudio(avoidServers)) {
        reason = SdlFailure();
        return nullptr;
    }
    std::unique_ptr<SdlOutput> output(new SdlOutput());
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
    bool opened = output->OpenDevice(wanted, anyChange);
    if (opened && output->obtained_->format != AUDIO_F32SYS &&
        output->obtained_->format != AUDIO_S16SYS) {
        // Only float and 16-bit streams are fed directly; for others SDL converts.
        output->ReleaseStream();
        opened = output->OpenDevice(wanted, anyChange & ~SDL_AUDIO_ALLOW_FORMAT_CHANGE);
    }
    if (!opened) {
        reason = SdlFailure();
        output.reset();
        return nullptr;
    }
    const int rate = output->obtained_->freq;
    const int period = output->obtained_->samples;
    // How far after its scheduled time a schedule's first tone sounds: a request may
    // come up to the allowed lateness after its time and then wait up to a period for
    // the audio thread. Later tones of a run are sent ahead of their time.
    const int latency =
        period + static_cast<int>(std::chrono::duration<double>(MaxRequestLateness).count() * rate);
    std::unique_ptr<FrameClock> clock =
        makeClock ? makeClock(rate) : std::make_unique<DllFrameClock>(rate);
    output->mixer_ = std::make_shared<Mixer>(rate, 2, latency, std::move(clock));
    // A period is asked for while the one before it still plays, so each frame waits a
    // period in the output before it is heard.
    output->mixer_->SetOutputDelay(std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(static_cast<double>(period) / rate)));
    output->scratch_.resize(static_cast<size_t>(period) * 2);
    SDL_PauseAudioDevice(output->stream_, 0);
    return output;
}

SdlOutput::SdlOutput() : obtained_(std::make_unique<SDL_AudioSpec>()) {}

SdlOutput::~SdlOutput() {
    ReleaseStream();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlOutput::OpenDevice(const SDL_AudioSpec& wanted, int allowedChanges) {
    // Offline drivers may run flat out: their thread keeps its ordinary priority.
    priorityRaised_ = Offline();
    SDL_AudioSpec request = wanted;
    request.callback = &SdlOutput::Callback;
    request.userdata = this;
    stream_ = SDL_OpenAudioDevice(nullptr, 0, &request, obtained_.get(), allowedChanges);
    return stream_ != 0;
}

StreamFormat SdlOutput::Format() const {
    return {obtained_->freq, obtained_->channels, obtained_->format == AUDIO_F32SYS};
}

bool SdlOutput::OpenStream() {
    // The same format as before, so the mixer's rate still holds; SDL converts if the
    // output changed meanwhile.
    const SDL_AudioSpec previous = *obtained_;
    if (!OpenDevice(previous, 0)) {
        *obtained_ = previous;
        return false;
    }
    const std::chrono::duration<double> closedFor =
        std::chrono::steady_clock::now() - streamClosedAt_;
    mixer_->SkipFrames(static_cast<std::int64_t>(closedFor.count() * obtained_->freq));
    SDL_PauseAudioDevice(stream_, 0);
    return true;
}

void SdlOutput::ReleaseStream() {
    if (stream_ == 0)
        return;
    SDL_CloseAudioDevice(stream_);
    stream_ = 0;
    streamClosedAt_ = std::chrono::steady_clock::now();
}

void SdlOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto& output = *static_cast<SdlOutput*>(self);
    // SDL asks for a higher priority through the desktop's real-time service, which a
    // machine may not have; each new stream's thread asks once more by itself.
    if (!output.priorityRaised_.exchange(true, std::memory_order_relaxed))
        RaiseSoundThreadPriority();
    const bool isFloat = output.obtained_->format == AUDIO_F32SYS;
    const int frameBytes = 2 * (isFloat ? 4 : 2);
    int frames = bytes / frameBytes;
    while (frames > 0) {
        const int chunk = std::min(frames, static_cast<int>(output.scratch_.size() / 2));
        output.mixer_->Render(output.scratch_.data(), chunk, std::chrono::steady_clock::now());
        if (isFloat) {
            std::memcpy(stream, output.scratch_.data(), static_cast<size_t>(chunk) * frameBytes);
        } else {
            auto* out = reinterpret_cast<Sint16*>(stream);
            for (int i = 0; i < chunk * 2; ++i)
                out[i] = static_cast<Sint16>(
                    std::lround(output.scratch_[static_cast<size_t>(i)] * 32767.0f));
        }
        stream += static_cast<size_t>(chunk) * frameBytes;
        frames -= chunk;
    }
}
