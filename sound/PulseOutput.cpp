#include "PulseOutput.h"

#include "FrameClock.h"
#include "Mixer.h"
#include "ThreadPriority.h"

#include <QtGlobal>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using Seconds = std::chrono::duration<double>;

// How much rendered sound the server holds for us beyond what it has read: a stall of
// this program shorter than that is never heard. An underrun raises it by half, up to
// the most.
constexpr double StartDepthSeconds = 0.3;
constexpr double MostDepthSeconds = 2.0;
// What the server may have taken past its reported read index by the time a rewrite
// reaches it: a rewrite starts this far after the read index.
constexpr double MarginSeconds = 0.010;
// The server hands the sink tlength - 2 minreq ahead of its read index, which is all that
// a rewrite cannot reach: a small share, though the buffer behind it is deep. PulseAudio's
// sinks take 10 ms. pipewire-pulse asks the whole graph for a quantum of that share, so
// there it is just above PipeWire's default quantum (1024 frames at 48 kHz), and it takes
// at most minreq a cycle, which stays above that quantum too.
constexpr double MinRequestSeconds = 0.025;
constexpr double PulseAudioSinkShareSeconds = 0.010;
constexpr double PipeWireSinkShareSeconds = 0.022;
// The silence that starts a new stream, so that it plays and reports its timing before
// the first request is placed on it; the requests then take it back from where they can.
constexpr double PrimeSeconds = 0.050;
// The stream plays once this much is written, and again after running dry.
constexpr double StartSeconds = 0.010;
// How often the buffer is topped up and the timing read while the stream is open.
constexpr pa_usec_t FeedInterval = 10 * PA_USEC_PER_MSEC;
constexpr int TimingEveryFeeds = 10;
// Through PipeWire, a new stream's timing is read every feed at first: reports that fall
// at different points of the graph's cycle place the frame heard within a small part of
// its quantum before the first tone sounds.
constexpr int QuickTimingFeeds = 20;
constexpr int FallbackRate = 48000;
constexpr int Channels = 2;
constexpr int FrameBytes = Channels * static_cast<int>(sizeof(float));

// When a frame of the stream is heard, from the stream's reported playback time. Each
// reading moves the estimate a fifth of the way, which smooths the interpolation's steps
// (up to a quantum of a PipeWire graph) without lagging a real change for long; the first
// reading of a stream, a jump, or a reading while the stream does not play (it has not
// started yet, or ran dry), is taken at once. Between readings the
// clock runs on at the nominal rate: a stream about to start is heard from then on.
class StreamFrameClock : public FrameClock {
  public:
    explicit StreamFrameClock(int rate) : rate_(rate) {}
    void PeriodStart(std::int64_t, int, Clock::TimePoint) override {}
    double FrameAt(Clock::TimePoint t) const override {
        return frame_ + Seconds(t - time_).count() * rate_;
    }
    // The stream's frame `frame` is heard at `t`; `playing`: whether it plays.
    void Observe(Clock::TimePoint t, double frame, bool playing) {
        const double error = frame - FrameAt(t);
        const bool jump = fresh_ || !playing || std::fabs(error) > 0.030 * rate_;
        frame_ = jump ? frame : FrameAt(t) + error / 5;
        time_ = t;
        fresh_ = !playing;
    }
    // Frame `frame` is heard at `t`, as a clock that needs no smoothing tells.
    void Set(Clock::TimePoint t, double frame) {
        frame_ = frame;
        time_ = t;
        fresh_ = false;
    }
    // Until a stream reports, frame `frame` is taken as heard at `t`.
    void Restart(Clock::TimePoint t, double frame) {
        frame_ = frame;
        time_ = t;
        fresh_ = true;
    }

  private:
    int rate_;
    double frame_ = 0;
    Clock::TimePoint time_;
    bool fresh_ = true;
};

std::int64_t FramesOf(double seconds, int rate) {
    return std::llround(seconds * rate);
}

} // namespace

// Everything below runs on the threaded main loop's thread, or on the window thread with
// the loop's lock held; the window thread reads only the atomics without it.
struct PulseOutput::Server {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* tick = nullptr;
    pa_io_event* wakeEvent = nullptr;
    int wakeFd = -1;
    bool timedOut = false;
    int rate = FallbackRate;
    bool pipeWire = false; // the server is PipeWire's PulseAudio interface
    std::string defaultSink;

    std::shared_ptr<Mixer> mixer;
    StreamFrameClock* clock = nullptr; // the mixer's
    // Through PipeWire: the read index the stream's reports give, and the last report.
    std::optional<ReadIndexEnvelope> envelope;
    timeval lastReport{};
    std::vector<float> scratch;

    // The stream in mixer frames: its first frame, how far it is written, and whether
    // its timing has come.
    std::int64_t origin = 0;
    std::int64_t written = 0;
    bool primed = false;
    bool timed = false;
    bool placing = false; // whether requests have been placed on this stream yet
    // How far after its time a new schedule's first request sounded on the last stream,
    // and how long a new stream took from opening to placing requests, in frames: until a
    // stream places them, a schedule is heard after at least both.
    std::int64_t lastLatency = 0;
    std::int64_t startLag = 0;

    // Before any stream has told: the sink's share the attributes ask for, the margin,
    // and the start.
    void GuessLatency() {
        lastLatency = FramesOf(SinkShareSeconds() + MarginSeconds, rate);
        startLag = FramesOf(StartSeconds, rate);
        mixer->SetLatency(static_cast<int>(lastLatency + startLag));
    }
    Clock::TimePoint openedAt;
    int feeds = 0;
    std::atomic<std::int64_t> depth{0}; // frames
    std::atomic<bool> open{false};
    // When the last stream closed, and the frame heard then.
    Clock::TimePoint closedAt;
    double heardAtClose = 0;
    bool everOpened = false;

    double SinkShareSeconds() const {
        return pipeWire ? PipeWireSinkShareSeconds : PulseAudioSinkShareSeconds;
    }

    pa_buffer_attr Attributes() const {
        pa_buffer_attr attr{};
        attr.maxlength =
            static_cast<std::uint32_t>(FramesOf(2 * MostDepthSeconds, rate) * FrameBytes);
        attr.tlength = static_cast<std::uint32_t>(
            FramesOf(2 * MinRequestSeconds + SinkShareSeconds(), rate) * FrameBytes);
        attr.prebuf = static_cast<std::uint32_t>(FramesOf(StartSeconds, rate) * FrameBytes);
        attr.minreq = static_cast<std::uint32_t>(FramesOf(MinRequestSeconds, rate) * FrameBytes);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        return attr;
    }

    static void ContextChanged(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<Server*>(self)->loop, 0);
    }
    static void TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto& server = *static_cast<Server*>(self);
        server.timedOut = true;
        pa_threaded_mainloop_signal(server.loop, 0);
    }
    static void ServerInfo(pa_context*, const pa_server_info* info, void* self) {
        auto& server = *static_cast<Server*>(self);
        if (info && pa_sample_spec_valid(&info->sample_spec))
            server.rate = static_cast<int>(info->sample_spec.rate);
        if (info && info->default_sink_name)
            server.defaultSink = info->default_sink_name;
        // pipewire-pulse names itself "PulseAudio (on PipeWire 0.3.65)".
        server.pipeWire =
            info && info->server_name &&
            std::string_view(info->server_name).find("PipeWire") != std::string_view::npos;
        pa_threaded_mainloop_signal(server.loop, 0);
    }
    static void SinkInfo(pa_context*, const pa_sink_info* info, int, void* self) {
        auto& server = *static_cast<Server*>(self);
        if (info && pa_sample_spec_valid(&info->sample_spec))
            server.rate = static_cast<int>(info->sample_spec.rate);
        pa_threaded_mainloop_signal(server.loop, 0);
    }
    // Runs `operation` on the loop until it ends; false when the connection fails or
    // the deadline passes first.
    bool Complete(pa_operation* operation) {
        const bool done = operation && Await([&] {
                              return pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
                          });
        Forget(operation);
        return done;
    }

    // Waits on the loop until `done`, the deadline or a failed connection.
    template <typename Done> bool Await(Done done) {
        while (!done()) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (timedOut || !PA_CONTEXT_IS_GOOD(state))
                return false;
            pa_threaded_mainloop_wait(loop);
        }
        return true;
    }

    void Open() {
        const Clock::TimePoint now = std::chrono::steady_clock::now();
        if (everOpened) {
            // The closed time was silence: the next frame is heard where time has got to.
            const double heardNow = heardAtClose + Seconds(now - closedAt).count() * rate;
            mixer->SkipFrames(
                std::max<std::int64_t>(0, std::llround(heardNow) - mixer->RenderedFrames()));
        }
        everOpened = true;
        origin = written = mixer->RenderedFrames();
        primed = timed = placing = false;
        openedAt = now;
        feeds = 0;
        envelope->Reset();
        clock->Restart(now, static_cast<double>(origin));
        mixer->SetLatency(static_cast<int>(lastLatency + startLag));
    }

    void CloseStream() {
        if (!stream)
            return;
        const Clock::TimePoint now = std::chrono::steady_clock::now();
        heardAtClose = clock->FrameAt(now);
        closedAt = now;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        if (tick) {
            pa_threaded_mainloop_get_api(loop)->time_free(tick);
            tick = nullptr;
        }
        open.store(false, std::memory_order_release);
    }

    static void StreamChanged(pa_stream* stream, void* self) {
        auto& server = *static_cast<Server*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            server.Feed();
        else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            server.CloseStream(); // the next request opens another
    }
    static void Requested(pa_stream*, size_t, void* self) { static_cast<Server*>(self)->Feed(); }
    static void RanDry(pa_stream*, void* self) {
        auto& server = *static_cast<Server*>(self);
        const std::int64_t most = FramesOf(MostDepthSeconds, server.rate);
        const std::int64_t deeper = std::min(most, server.depth.load() * 3 / 2);
        server.depth.store(deeper);
        qDebug("sound: the stream ran dry; %lld ms are now kept written ahead",
               static_cast<long long>(deeper * 1000 / server.rate));
    }
    static void Timed(pa_stream*, int success, void* self) {
        auto& server = *static_cast<Server*>(self);
        server.timed = server.timed || success;
        server.Feed();
    }
    static void Tick(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto& server = *static_cast<Server*>(self);
        if (!server.stream)
            return;
        pa_context_rttime_restart(server.context, server.tick, pa_rtclock_now() + FeedInterval);
        ++server.feeds;
        if ((server.pipeWire && server.feeds <= QuickTimingFeeds) ||
            server.feeds % TimingEveryFeeds == 0)
            Forget(pa_stream_update_timing_info(server.stream, nullptr, nullptr));
        server.Feed();
    }
    static void Woken(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
        eventfd_t count = 0;
        eventfd_read(fd, &count);
        static_cast<Server*>(self)->Feed();
    }
    static void Forget(pa_operation* operation) {
        if (operation)
            pa_operation_unref(operation);
    }

    void Write(std::int64_t from, std::int64_t frames) {
        mixer->Mix(scratch.data(), static_cast<int>(frames));
        const bool appends = from == written;
        pa_stream_write(stream, scratch.data(), static_cast<size_t>(frames) * FrameBytes, nullptr,
                        appends ? 0 : (from - origin) * FrameBytes,
                        appends ? PA_SEEK_RELATIVE : PA_SEEK_ABSOLUTE);
        written = std::max(written, from + frames);
    }

    // pipewire-pulse's read index is where the graph has taken a whole quantum of the
    // stream, which then plays over the cycle, behind the sink's latency it reports (none
    // through a sink without a device): each report bounds the frame heard from above.
    // The stream's interpolated time is no help there: it smooths the quantum's steps
    // over seconds, and a new stream's wandered by ten ms and more while it settled.
    // Before the stream plays, its time is taken as it is, half a quantum behind.
    void ObservePipeWire(const pa_timing_info& info, pa_usec_t played, Clock::TimePoint now) {
        const bool fresh = info.timestamp.tv_sec != lastReport.tv_sec ||
                           info.timestamp.tv_usec != lastReport.tv_usec;
        lastReport = info.timestamp;
        if (!info.playing) {
            envelope->Reset();
            const double playedSeconds =
                (static_cast<double>(played) - static_cast<double>(info.configured_sink_usec) / 2) /
                1e6;
            clock->Observe(now, static_cast<double>(origin) + playedSeconds * rate, false);
            return;
        }
        if (fresh || envelope->Empty()) {
            const auto age = std::chrono::microseconds(pa_timeval_age(&info.timestamp));
            envelope->Add(now - std::chrono::duration_cast<Clock::Duration>(age),
                          static_cast<double>(origin + info.read_index / FrameBytes) -
                              static_cast<double>(info.sink_usec) * rate / 1e6);
        }
        clock->Set(now, envelope->FrameAt(now));
    }

    // The frame heard is the read index less the sink's latency, at the report's time.
    // The stream's interpolated time says the same while the stream is heard, but before
    // its first frame is (the sink holds more than the stream has had read, as a
    // headset's or a tunnel's does at a stream's start), it stands at the stream's start
    // and runs on from there, up to the sink's whole latency early; the report itself
    // places that first frame in the future.
    void ObservePulseAudio(const pa_timing_info& info, pa_usec_t played, Clock::TimePoint now) {
        const double readSeconds = static_cast<double>(info.read_index / FrameBytes) / rate;
        const double ahead = readSeconds + static_cast<double>(info.transport_usec) / 1e6 -
                             static_cast<double>(info.sink_usec) / 1e6;
        if (info.playing && ahead < 0) {
            const double age = static_cast<double>(pa_timeval_age(&info.timestamp)) / 1e6;
            clock->Observe(now, static_cast<double>(origin) + (ahead + age) * rate, false);
            return;
        }
        clock->Observe(now, static_cast<double>(origin) + static_cast<double>(played) * rate / 1e6,
                       info.playing != 0);
    }

    // Places new requests and keeps the buffer full: from the first frame they change,
    // what is written is written again; then up to the depth past the read index.
    void Feed() {
        if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY)
            return;
        const std::int64_t chunk = static_cast<std::int64_t>(scratch.size() / Channels);
        if (!primed) {
            primed = true;
            Write(written, FramesOf(PrimeSeconds, rate));
            Forget(pa_stream_update_timing_info(stream, Timed, this));
            return;
        }
        const pa_timing_info* info = pa_stream_get_timing_info(stream);
        pa_usec_t played = 0;
        if (!timed || !info || pa_stream_get_time(stream, &played) < 0)
            return;
        const Clock::TimePoint now = std::chrono::steady_clock::now();
        if (pipeWire)
            ObservePipeWire(*info, played, now);
        else
            ObservePulseAudio(*info, played, now);
        const double heard = clock->FrameAt(now);
        double read = static_cast<double>(origin + info->read_index / FrameBytes);
        if (info->playing)
            read += static_cast<double>(pa_timeval_age(&info->timestamp)) * rate / 1e6;
        // The reported index lags the sink's reads between reports; the sink never holds
        // more than its configured latency past what is heard.
        if (!pipeWire)
            read = std::max(read,
                            heard + static_cast<double>(info->configured_sink_usec) * rate / 1e6);
        // Never behind what is heard nor past what is written; a clock that ran on over a
        // stream gone dry may put the heard frame past the written one.
        read = std::min(std::max(read, heard), static_cast<double>(written));
        const auto firstReplaceable =
            static_cast<std::int64_t>(std::ceil(read)) + FramesOf(MarginSeconds, rate);
        if (!placing) {
            placing = true;
            startLag = FramesOf(Seconds(now - openedAt).count(), rate);
        }
        lastLatency = std::llround(static_cast<double>(firstReplaceable) - heard);
        mixer->SetLatency(static_cast<int>(lastLatency));
        std::int64_t from = mixer->Update(firstReplaceable);
        const std::int64_t to = std::max(written, static_cast<std::int64_t>(read) +
                                                      depth.load(std::memory_order_relaxed));
        while (from < to) {
            const std::int64_t frames = std::min(chunk, to - from);
            Write(from, frames);
            from += frames;
        }
    }
};

PulseOutput::PulseOutput() : server_(std::make_unique<Server>()) {}

std::unique_ptr<PulseOutput> PulseOutput::Connect(std::chrono::milliseconds timeout,
                                                  std::string& reason) {
    std::unique_ptr<PulseOutput> output(new PulseOutput());
    Server& server = *output->server_;
    server.loop = pa_threaded_mainloop_new();
    if (!server.loop) {
        reason = "cannot start the sound server's connection";
        return nullptr;
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(server.loop);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Dorvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "sindrel");
    server.context = pa_context_new_with_proplist(api, "Dorvane", properties);
    pa_proplist_free(properties);
    if (!server.context || pa_threaded_mainloop_start(server.loop) < 0) {
        reason = "cannot start the sound server's connection";
        return nullptr;
    }
    pa_threaded_mainloop_lock(server.loop);
    // The loop's thread feeds the sound: it asks for real-time scheduling once. (The
    // desktop's real-time service is not asked: without a session bus, reaching it held
    // the loop, and with it the first stream, for a second.)
    pa_mainloop_api_once(
        api, [](pa_mainloop_api*, void*) { RaiseSoundThreadPriority(); }, nullptr);
    pa_context_set_state_callback(server.context, Server::ContextChanged, &server);
    pa_time_event* deadline = nullptr;
    bool connected =
        pa_context_connect(server.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    if (connected) {
        deadline = pa_context_rttime_new(
            server.context, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * 1000,
            Server::TimedOut, &server);
        connected =
            server.Await([&] { return pa_context_get_state(server.context) == PA_CONTEXT_READY; });
    }
    // The default sink's own rate spares the server a resampler.
    connected =
        connected &&
        server.Complete(pa_context_get_server_info(server.context, Server::ServerInfo, &server));
    if (connected && !server.defaultSink.empty())
        connected = server.Complete(pa_context_get_sink_info_by_name(
            server.context, server.defaultSink.c_str(), Server::SinkInfo, &server));
    if (deadline)
        api->time_free(deadline);
    if (!connected) {
        reason = server.timedOut ? "the sound server does not answer"
                                 : pa_strerror(pa_context_errno(server.context));
        pa_threaded_mainloop_unlock(server.loop);
        return nullptr;
    }
    server.envelope.emplace(server.rate);
    auto clock = std::make_unique<StreamFrameClock>(server.rate);
    server.clock = clock.get();
    server.mixer = std::make_shared<Mixer>(server.rate, Channels, 0, std::move(clock));
    server.GuessLatency();
    server.depth.store(FramesOf(StartDepthSeconds, server.rate));
    server.scratch.resize(static_cast<size_t>(FramesOf(MostDepthSeconds, server.rate)) * Channels);
    server.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (server.wakeFd >= 0)
        server.wakeEvent =
            api->io_new(api, server.wakeFd, PA_IO_EVENT_INPUT, Server::Woken, &server);
    pa_threaded_mainloop_unlock(server.loop);
    if (!server.wakeEvent) {
        reason = "cannot wake the sound server's connection";
        return nullptr;
    }
    return output;
}

PulseOutput::~PulseOutput() {
    Server& server = *server_;
    if (!server.loop)
        return;
    // With the loop's thread ended nothing runs beside the clean-up below.
    pa_threaded_mainloop_stop(server.loop);
    if (server.context) {
        server.CloseStream();
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(server.loop);
        if (server.wakeEvent)
            api->io_free(server.wakeEvent);
        pa_context_set_state_callback(server.context, nullptr, nullptr);
        pa_context_disconnect(server.context);
        pa_context_unref(server.context);
    }
    if (server.wakeFd >= 0)
        close(server.wakeFd);
    pa_threaded_mainloop_free(server.loop);
}

Mixer& PulseOutput::GetMixer() {
    return *server_->mixer;
}

StreamFormat PulseOutput::Format() const {
    return {server_->rate, Channels, true};
}

bool PulseOutput::StreamOpen() const {
    return server_->open.load(std::memory_order_acquire);
}

bool PulseOutput::OpenStream() {
    Server& server = *server_;
    pa_threaded_mainloop_lock(server.loop);
    bool opened = false;
    if (!server.stream && pa_context_get_state(server.context) == PA_CONTEXT_READY) {
        server.Open();
        const pa_sample_spec streamFormat{PA_SAMPLE_FLOAT32NE,
                                          static_cast<std::uint32_t>(server.rate), Channels};
        server.stream = pa_stream_new(server.context, "Morse code", &streamFormat, nullptr);
        if (server.stream) {
            pa_stream_set_state_callback(server.stream, Server::StreamChanged, &server);
            pa_stream_set_write_callback(server.stream, Server::Requested, &server);
            pa_stream_set_underflow_callback(server.stream, Server::RanDry, &server);
            const pa_buffer_attr attr = server.Attributes();
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                              PA_STREAM_AUTO_TIMING_UPDATE);
            opened = pa_stream_connect_playback(server.stream, nullptr, &attr, flags, nullptr,
                                                nullptr) >= 0;
        }
        if (opened) {
            server.tick = pa_context_rttime_new(server.context, pa_rtclock_now() + FeedInterval,
                                                Server::Tick, &server);
            server.open.store(true, std::memory_order_release);
        } else if (server.stream) {
            pa_stream_unref(server.stream);
            server.stream = nullptr;
        }
    }
    pa_threaded_mainloop_unlock(server.loop);
    return opened;
}

void PulseOutput::ReleaseStream() {
    pa_threaded_mainloop_lock(server_->loop);
    server_->CloseStream();
    pa_threaded_mainloop_unlock(server_->loop);
}

void PulseOutput::Queued() {
    eventfd_write(server_->wakeFd, 1);
}

int PulseOutput::BufferMilliseconds() const {
    return static_cast<int>(server_->depth.load() * 1000 / server_->rate);
}
