#include "SinkCapture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int BytesPerFrame = 4; // 16-bit stereo
// A sample above this is sound; the server plays exact zeros in silence.
constexpr float SoundLevel = 0.01f;
// The arrivals from a frame's on whose typical lateness places it: about a second.
// Frames the sink dropped while the pipe was full make the later frames play later,
// never earlier, so looking ahead only places every frame after a loss right.
constexpr std::ptrdiff_t PlacingArrivals = 96;

} // namespace

double MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

SinkCapture::SinkCapture(const std::string& fifo, int rate) : rate_(rate) {
    // The sink holds the FIFO open for writing, so this does not wait.
    fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + fifo + ": " + std::strerror(errno));
    pipeBytes_ = fcntl(fd_, F_GETPIPE_SZ);
    reader_ = std::thread([this] { Read(); });
}

SinkCapture::~SinkCapture() {
    stop_ = true;
    reader_.join();
    close(fd_);
}

void SinkCapture::Read() {
    std::vector<std::uint8_t> buffer(1 << 16);
    size_t held = 0; // bytes of an incomplete frame kept from the last read
    long long silentFrames = 0;
    while (!stop_) {
        pollfd wait{fd_, POLLIN, 0};
        if (poll(&wait, 1, 50) <= 0)
            continue;
        const ssize_t got = read(fd_, buffer.data() + held, buffer.size() - held);
        const double at = MonotonicNow();
        if (got <= 0)
            continue;
        const size_t bytes = held + static_cast<size_t>(got);
        const size_t frames = bytes / BytesPerFrame;
        bool sound = false;
        std::lock_guard lock(mutex_);
        arrivals_.push_back(
            {at, static_cast<long long>(left_.size()), static_cast<long long>(frames)});
        for (size_t i = 0; i < frames; ++i) {
            std::int16_t sample = 0;
            std::memcpy(&sample, buffer.data() + i * BytesPerFrame, sizeof sample);
            const float value = static_cast<float>(sample) / 32768.0f;
            left_.push_back(value);
            if (std::abs(value) < SoundLevel) {
                ++silentFrames;
                continue;
            }
            sound = true;
            if (silentFrames >= rate_ / 50)
                ++tonesStarted_;
            silentFrames = 0;
        }
        if (sound)
            lastSoundAt_ = at;
        held = bytes % BytesPerFrame;
        std::memmove(buffer.data(), buffer.data() + frames * BytesPerFrame, held);
    }
}

double SinkCapture::TimeOfFrame(double frame) const {
    std::lock_guard lock(mutex_);
    if (arrivals_.empty())
        return NAN;
    const auto after =
        std::upper_bound(arrivals_.begin(), arrivals_.end(), frame, [](double f, const Arrival& a) {
            return f < static_cast<double>(a.firstFrame);
        });
    const std::ptrdiff_t i = std::max<std::ptrdiff_t>(after - arrivals_.begin() - 1, 0);
    const std::ptrdiff_t last =
        std::min<std::ptrdiff_t>(i + PlacingArrivals, std::ssize(arrivals_) - 1);
    // When frame 0 would have played, by each arrival; the median is the typical block's.
    std::vector<double> starts;
    for (std::ptrdiff_t j = i; j <= last; ++j) {
        const Arrival& a = arrivals_[static_cast<size_t>(j)];
        starts.push_back(a.at - static_cast<double>(a.firstFrame) / rate_);
    }
    const auto middle = starts.begin() + std::ssize(starts) / 2;
    std::nth_element(starts.begin(), middle, starts.end());
    return *middle + frame / rate_;
}

long long SinkCapture::FrameAt(double time) const {
    long long frame = 0;
    {
        std::lock_guard lock(mutex_);
        const auto after = std::upper_bound(arrivals_.begin(), arrivals_.end(), time,
                                            [](double t, const Arrival& a) { return t < a.at; });
        if (after != arrivals_.begin())
            frame = std::prev(after)->firstFrame;
    }
    // The arrival is close; the placing moves it to the frame itself.
    const double offset = time - TimeOfFrame(static_cast<double>(frame));
    return std::max(0LL, frame + std::llround(offset * rate_));
}

std::vector<float> SinkCapture::Frames(double from, double to, long long& firstFrame) const {
    const long long first = FrameAt(from);
    const long long last = FrameAt(to);
    std::lock_guard lock(mutex_);
    const auto end = std::min<long long>(last, std::ssize(left_));
    firstFrame = std::min<long long>(first, end);
    return {left_.begin() + firstFrame, left_.begin() + end};
}

SinkCapture::Figures SinkCapture::RigFigures() const {
    Figures figures;
    figures.pipeBytes = pipeBytes_;
    std::vector<Arrival> arrivals;
    {
        std::lock_guard lock(mutex_);
        arrivals = arrivals_;
    }
    // The first second may hold what waited in the pipe before the capture began.
    std::erase_if(arrivals, [&](const Arrival& a) { return a.at < arrivals.front().at + 1.0; });
    if (arrivals.size() < 2)
        return figures;
    std::vector<long long> sizes;
    std::vector<double> late;
    for (const Arrival& a : arrivals) {
        sizes.push_back(a.frames);
        late.push_back(a.at - TimeOfFrame(static_cast<double>(a.firstFrame)));
    }
    std::ranges::sort(sizes);
    std::ranges::sort(late);
    figures.typicalFrames = sizes[sizes.size() / 2];
    figures.earliest = late.front();
    figures.p1Late = late[late.size() / 100];
    figures.p99Late = late[late.size() * 99 / 100];
    // A loss shows as a step in when frame 0 would have played.
    for (size_t i = 1; i < arrivals.size(); ++i) {
        const auto start = [&](const Arrival& a) {
            const auto frame = static_cast<double>(a.firstFrame);
            return TimeOfFrame(frame) - frame / rate_;
        };
        const double step = start(arrivals[i]) - start(arrivals[i - 1]);
        if (step > 0.0005)
            figures.lostFrames += step * rate_;
    }
    return figures;
}
