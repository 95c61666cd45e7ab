#include "ServerLatency.h"

#include <pulse/pulseaudio.h>

#include <deque>
#include <string>
#include <unistd.h>

namespace {

// How often the figure is read again while a stream of ours exists. Changes the server
// announces (a stream opened, closed or moved to another sink) are read at once.
constexpr pa_usec_t RefreshInterval = 100 * PA_USEC_PER_MSEC;
// A single reading swings by up to a block of the sink's writes (10 to 25 ms through a
// pipe sink, more through a network sink) while the sound's real delay holds steady to
// half a millisecond, so the figure is the mean of the readings over this long.
constexpr pa_usec_t AveragedOver = PA_USEC_PER_SEC;

// The audio and window threads read the figure without ever waiting on this one.
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::atomic<ServerLatency::Connection>::is_always_lock_free);

} // namespace

// The connection and everything on it lives on the threaded main loop's thread: every
// callback below runs there, and the window thread only reads the published atomics.
struct ServerLatency::Server {
    explicit Server(ServerLatency& figure) : owner(figure), ourProcess(std::to_string(getpid())) {}

    ServerLatency& owner;
    const std::string ourProcess;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* refresh = nullptr;
    // A listing is under way; `stale` asks for another when it ends, because the server
    // announced a change after it began.
    bool listing = false;
    bool stale = false;
    // Our newest stream seen by the listing under way.
    std::uint32_t newestIndex = PA_INVALID_INDEX;
    std::uint32_t newestSink = PA_INVALID_INDEX;
    pa_usec_t newestLatency = 0;
    // The readings averaged, oldest first, all of one stream on one sink: a stream that
    // reopens or moves starts afresh.
    struct Reading {
        pa_usec_t at;
        pa_usec_t latency;
    };
    std::deque<Reading> readings;
    std::uint32_t readStream = PA_INVALID_INDEX;
    std::uint32_t readSink = PA_INVALID_INDEX;

    void Publish(std::int64_t microseconds) {
        owner.latestMicroseconds_.store(microseconds, std::memory_order_release);
    }

    void Fail() {
        owner.state_.store(Connection::Unavailable, std::memory_order_release);
        Publish(NoFigure);
        StopRefreshing();
    }

    static void Connect(pa_mainloop_api*, void* self) {
        auto& server = *static_cast<Server*>(self);
        pa_context_set_state_callback(server.context, StateChanged, &server);
        // No server is started for us: without one the figure is simply absent.
        if (pa_context_connect(server.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            server.Fail();
    }

    static void StateChanged(pa_context* context, void* self) {
        auto& server = *static_cast<Server*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            server.owner.state_.store(Connection::Connected, std::memory_order_release);
            pa_context_set_subscribe_callback(context, Changed, &server);
            Forget(pa_context_subscribe(
                context,
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                    PA_SUBSCRIPTION_MASK_SINK),
                nullptr, nullptr));
            server.List();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            server.Fail();
            break;
        default:
            break;
        }
    }

    // A stream opened, closed, moved or changed, or a sink changed (its latency with it).
    static void Changed(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
        static_cast<Server*>(self)->List();
    }

    static void Refresh(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        static_cast<Server*>(self)->List();
    }

    void List() {
        if (listing) {
            stale = true;
            return;
        }
        pa_operation* operation = pa_context_get_sink_input_info_list(context, Listed, this);
        if (!operation)
            return; // the connection is failing; its state change follows
        pa_operation_unref(operation);
        listing = true;
        stale = false;
        newestIndex = PA_INVALID_INDEX;
    }

    static void Listed(pa_context*, const pa_sink_input_info* input, int end, void* self) {
        auto& server = *static_cast<Server*>(self);
        if (end == 0) {
            server.Consider(*input);
            return;
        }
        server.listing = false;
        if (end < 0 || server.newestIndex == PA_INVALID_INDEX) {
            server.readings.clear();
            server.Publish(NoFigure);
            server.StopRefreshing();
        } else {
            server.Average();
            server.RefreshLater();
        }
        if (server.stale)
            server.List();
    }

    // Adds the listing's reading and publishes the mean of the last second's.
    void Average() {
        if (newestIndex != readStream || newestSink != readSink)
            readings.clear();
        readStream = newestIndex;
        readSink = newestSink;
        const pa_usec_t now = pa_rtclock_now();
        readings.push_back({now, newestLatency});
        while (now - readings.front().at > AveragedOver)
            readings.pop_front();
        pa_usec_t sum = 0;
        for (const Reading& reading : readings)
            sum += reading.latency;
        Publish(static_cast<std::int64_t>(sum / readings.size()));
    }

    // Keeps the stream if it is ours and newer than any seen: a stream closed for
    // idleness may still be listed for a moment beside the one that replaced it.
    void Consider(const pa_sink_input_info& input) {
        const char* process = pa_proplist_gets(input.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (!process || ourProcess != process)
            return;
        if (newestIndex != PA_INVALID_INDEX && input.index < newestIndex)
            return;
        newestIndex = input.index;
        newestSink = input.sink;
        newestLatency = input.buffer_usec + input.sink_usec;
    }

    void RefreshLater() {
        const pa_usec_t due = pa_rtclock_now() + RefreshInterval;
        if (refresh)
            pa_context_rttime_restart(context, refresh, due);
        else
            refresh = pa_context_rttime_new(context, due, Refresh, this);
    }

    void StopRefreshing() {
        if (!refresh)
            return;
        pa_threaded_mainloop_get_api(loop)->time_free(refresh);
        refresh = nullptr;
    }

    static void Forget(pa_operation* operation) {
        if (operation)
            pa_operation_unref(operation);
    }
};

ServerLatency::ServerLatency() : server_(std::make_unique<Server>(*this)) {
    Server& server = *server_;
    server.loop = pa_threaded_mainloop_new();
    if (!server.loop) {
        state_.store(Connection::Unavailable, std::memory_order_release);
        return;
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(server.loop);
    server.context = pa_context_new(api, "Dorvane latency");
    if (!server.context || pa_threaded_mainloop_start(server.loop) < 0) {
        state_.store(Connection::Unavailable, std::memory_order_release);
        return;
    }
    // The connection is made on the loop's thread: resolving a server's address and
    // connecting to it never hold up the caller.
    pa_threaded_mainloop_lock(server.loop);
    pa_mainloop_api_once(api, Server::Connect, &server);
    pa_threaded_mainloop_unlock(server.loop);
}

ServerLatency::~ServerLatency() {
    Server& server = *server_;
    if (!server.loop)
        return;
    // With the loop's thread ended nothing runs beside the clean-up below.
    pa_threaded_mainloop_stop(server.loop);
    server.StopRefreshing();
    if (server.context) {
        pa_context_set_state_callback(server.context, nullptr, nullptr);
        pa_context_set_subscribe_callback(server.context, nullptr, nullptr);
        pa_context_disconnect(server.context);
        pa_context_unref(server.context);
    }
    pa_threaded_mainloop_free(server.loop);
}

std::optional<std::chrono::microseconds> ServerLatency::Latest() const {
    const std::int64_t microseconds = latestMicroseconds_.load(std::memory_order_acquire);
    if (microseconds == NoFigure)
        return std::nullopt;
    return std::chrono::microseconds(microseconds);
}
