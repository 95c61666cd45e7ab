#pragma once

#include "StreamOutput.h"

#include <chrono>
#include <memory>
#include <string>

// The live output through a PulseAudio server, or PipeWire through its PulseAudio
// interface. It keeps a deep buffer of rendered sound written ahead in the server, so that
// a stall of this program as long as that buffer is never heard, and takes back what is
// buffered but not yet played whenever the schedule changes: it rewrites the stream from
// the server's read index plus a small margin, so Go, Stop and Pause still act at once.
// An underrun of the stream deepens the buffer from then on.
//
// Its mixer's clock is the stream's own timing as the server reports it, which includes
// the sink's latency (large for a Bluetooth headset): a moment of a schedule is heard when
// its frame reaches the speaker. Everything on the server's connection runs on a thread of
// its own; the window thread never waits for the server but while connecting.
class PulseOutput final : public StreamOutput {
  public:
    // Connects to the server PULSE_SERVER names, or the session's; none is ever started
    // for us. nullptr with the reason when none answers within `timeout`.
    static std::unique_ptr<PulseOutput> Connect(std::chrono::milliseconds timeout,
                                                std::string& reason);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    Mixer& GetMixer() override;
    StreamFormat Format() const override;
    bool StreamOpen() const override;
    bool OpenStream() override;
    void ReleaseStream() override;
    void Queued() override;

    // How much sound is kept written ahead of the server's read index now, in ms.
    int BufferMilliseconds() const;

  private:
    struct Server;
    PulseOutput();
    std::unique_ptr<Server> server_;
};
