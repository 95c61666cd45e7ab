#pragma once

#include <cstdint>
#include <memory>

class Mixer;

// What the output stream carries.
struct StreamFormat {
    int rate = 0; // frames per second
    int channels = 0;
    bool floatSamples = false; // 32-bit floats, otherwise 16-bit integers
};

// Where the mixer's sound goes: one stream to the system's sound, which the device closes
// when idle and opens again on the next request. The mixer does not know which output
// feeds it; each output makes its mixer with the clock and latency it needs.
class StreamOutput {
  public:
    virtual ~StreamOutput() = default;

    virtual Mixer& GetMixer() = 0;
    virtual StreamFormat Format() const = 0;
    // Whether the stream is open at this moment.
    virtual bool StreamOpen() const = 0;
    // Window thread: opens the stream again after ReleaseStream, counting the closed time
    // as silence so that schedules stay in step; false when it cannot.
    virtual bool OpenStream() = 0;
    // Window thread: closes the stream; the output stays usable.
    virtual void ReleaseStream() = 0;
    // Window thread: a request was queued for the mixer.
    virtual void Queued() {}
};
