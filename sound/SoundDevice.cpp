#include "SoundDevice.h"

#include "Mixer.h"
#include "SoundTable.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<SoundDevice> OpenedSoundDevice;

namespace {

constexpr int RequestedPeriodFrames = 512;
constexpr int FallbackRate = 48000;
// How far after its scheduled time a tone starts or stops: enough periods for the
// request to reach the audio thread before that frame is rendered, and room for the
// stream's timing to wander around the clock's estimate.
constexpr int LatencyPeriods = 3;
constexpr double LatencyExtraSeconds = 0.030;

bool firstOpen = true;
SoundDevice::Options deviceOptions;

} // namespace

std::unique_ptr<SoundDevice> SoundDevice::Open(const Options& options) {
    // Signals are the window program's to handle: SDL must not swallow SIGINT or SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    std::unique_ptr<SoundDevice> device(new SoundDevice);
    SDL_AudioSpec preferred{};
    SDL_AudioSpec wanted{};
    wanted.freq = SDL_GetDefaultAudioInfo(nullptr, &preferred, 0) == 0 && preferred.freq > 0
                      ? preferred.freq
                      : FallbackRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = RequestedPeriodFrames;
    wanted.callback = &SoundDevice::Callback;
    wanted.userdata = device.get();
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &device->spec_,
                                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                              SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device->device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    if (device->spec_.format != AUDIO_F32SYS && device->spec_.format != AUDIO_S16SYS) {
        // Only float and 16-bit streams are fed directly; reopen with SDL converting.
        SDL_CloseAudioDevice(device->device_);
        device->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &device->spec_,
                                              SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (device->device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
    }
    const int rate = device->spec_.freq;
    const int latency = LatencyPeriods * device->spec_.samples + static_cast<int>(LatencyExtraSeconds * rate);
    std::unique_ptr<FrameClock> clock =
        options.makeClock ? options.makeClock(rate) : std::make_unique<DllFrameClock>(rate);
    device->mixer_ = std::make_shared<Mixer>(rate, 2, latency, std::move(clock));
    device->scratch_.resize(static_cast<size_t>(device->spec_.samples) * 2);
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

SoundDevice::~SoundDevice() {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundDevice::Callback(void* self, Uint8* stream, int bytes) {
    auto& device = *static_cast<SoundDevice*>(self);
    const bool isFloat = device.spec_.format == AUDIO_F32SYS;
    const int frameBytes = 2 * (isFloat ? 4 : 2);
    int frames = bytes / frameBytes;
    while (frames > 0) {
        const int chunk = std::min(frames, static_cast<int>(device.scratch_.size() / 2));
        device.mixer_->Render(device.scratch_.data(), chunk);
        if (isFloat) {
            std::memcpy(stream, device.scratch_.data(), static_cast<size_t>(chunk) * frameBytes);
        } else {
            auto* out = reinterpret_cast<Sint16*>(stream);
            for (int i = 0; i < chunk * 2; ++i)
                out[i] = static_cast<Sint16>(std::lround(device.scratch_[static_cast<size_t>(i)] * 32767.0f));
        }
        stream += static_cast<size_t>(chunk) * frameBytes;
        frames -= chunk;
    }
}

bool InitSoundDevice() {
    if (firstOpen) {
        SoundTable = {};
        firstOpen = false;
        OpenedSoundDevice = SoundDevice::Open(deviceOptions);
        if (!OpenedSoundDevice)
            return false;
    }
    for (int i = 0; i < SoundSlotCount; ++i) {
        SoundSlot& slot = SoundTable[static_cast<size_t>(i)];
        if (slot.Buffer)
            slot.Buffer->Stop(std::nullopt);
        slot = SoundSlot{};
        slot.Index = i;
    }
    return true;
}

bool CloseSoundDevice() { return true; }

void ReleaseSoundLayer() {
    SoundTable = {};
    OpenedSoundDevice.reset();
    SoundsLoaded = false;
    ToneBuffer = 0;
    firstOpen = true;
}

void SetSoundDeviceOptions(SoundDevice::Options options) { deviceOptions = std::move(options); }
