#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// How long a sample takes from leaving the mixer's callback to the speaker, as the sound
// server knows it: the server's buffer of our playback stream plus the latency of the
// sink it plays on (large for a Bluetooth headset). The caller adds it to the mixer's
// own delay to know when a frame is heard.
//
// The figure is read from the PulseAudio server (or PipeWire's PulseAudio interface) on a
// connection of its own, run by a thread of its own, so nothing here ever waits on the
// server. It follows this process's playback stream as it closes and reopens and as it
// moves to another sink; while the stream exists it is read ten times a second, and the
// figure is the mean of the last second's readings, which swing with the sink's writes.
// Without a server (plain ALSA, SDL's disk or dummy output) there is no figure, and the
// caller counts the server's share as zero.
class ServerLatency {
  public:
    enum class Connection { Connecting, Connected, Unavailable };

    // Starts connecting and returns at once. The server is the one PULSE_SERVER names, or
    // the session's; none is ever started for us.
    ServerLatency();
    ~ServerLatency();
    ServerLatency(const ServerLatency&) = delete;
    ServerLatency& operator=(const ServerLatency&) = delete;

    // The latest figure for our newest playback stream; none while there is no server,
    // no connection or no stream of ours. Any thread may ask.
    std::optional<std::chrono::microseconds> Latest() const;
    // Where the connection to the server stands. Any thread may ask.
    Connection State() const { return state_.load(std::memory_order_acquire); }

  private:
    struct Server;

    static constexpr std::int64_t NoFigure = -1;
    std::atomic<std::int64_t> latestMicroseconds_{NoFigure};
    std::atomic<Connection> state_{Connection::Connecting};
    std::unique_ptr<Server> server_;
};
