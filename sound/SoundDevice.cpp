#include "SoundDevice.h"

#include "Mixer.h"
#include "PulseOutput.h"
#include "SdlOutput.h"

#include <cstdlib>
#include <string_view>

namespace {

// How long the start-up waits for a sound server to answer before playing through SDL.
constexpr std::chrono::milliseconds ServerTimeout{1000};

// Whether SDL_AUDIODRIVER names one of SDL's own drivers (a test's dummy or disk output,
// or ALSA chosen by hand) rather than the sound server.
bool SdlDriverChosen() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || !*driver)
        return false;
    const std::string_view name = driver;
    return name != "pulseaudio" && name != "pipewire";
}

} // namespace

std::unique_ptr<SoundDevice> SoundDevice::Open(const Options& options, std::string& reason) {
    std::unique_ptr<StreamOutput> output;
    const bool sdlChosen = SdlDriverChosen();
    if (!sdlChosen)
        output = PulseOutput::Connect(ServerTimeout, reason);
    if (!output)
        output = SdlOutput::Open(options.makeClock, !sdlChosen, reason);
    if (!output)
        return nullptr;
    return std::unique_ptr<SoundDevice>(new SoundDevice(options, std::move(output)));
}

SoundDevice::SoundDevice(const Options& options, std::unique_ptr<StreamOutput> output)
    : options_(options), output_(std::move(output)) {
    Mixer& mixer = output_->GetMixer();
    mixer.SetRequestHook([this] { return Wake(); });
    mixer.SetQueuedHook([this] { output_->Queued(); });
    idleTimer_.setSingleShot(true);
    QObject::connect(&idleTimer_, &QTimer::timeout, [this] { CloseIfIdle(); });
    idleTimer_.start(options_.idleClose);
}

SoundDevice::~SoundDevice() {
    output_->ReleaseStream();
    // Buffers still held elsewhere keep the mixer: their requests now fail.
    output_->GetMixer().SetRequestHook([] { return false; });
    output_->GetMixer().SetQueuedHook(nullptr);
}

void SoundDevice::Close() {
    idleTimer_.stop();
    closed_ = true;
    output_->ReleaseStream();
}

bool SoundDevice::Wake() {
    if (closed_)
        return false;
    if (!output_->StreamOpen() && !output_->OpenStream())
        return false;
    idleTimer_.start(options_.idleClose);
    return true;
}

void SoundDevice::CloseIfIdle() {
    if (output_->StreamOpen() && output_->GetMixer().Idle())
        output_->ReleaseStream();
    else if (output_->StreamOpen())
        idleTimer_.start(options_.idleClose);
}
