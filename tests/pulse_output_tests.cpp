// The live output through a private PulseAudio server that this test starts: no server,
// a server that does not answer, and on the server the deep buffer, a stop that still
// acts at once, and the picture's delay on a quick sink and on one far behind.
#include "sound/Mixer.h"
#include "sound/PulseOutput.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <numeric>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Waits up to `limit` for `done`; whether it came.
template <typename Condition> bool WaitFor(std::chrono::milliseconds limit, Condition done) {
    const auto deadline = Steady::now() + limit;
    while (!done()) {
        if (Steady::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// What a command printed; empty when it failed.
std::string Output(const std::string& command) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    std::array<char, 4096> chunk;
    while (std::size_t got = fread(chunk.data(), 1, chunk.size(), pipe))
        text.append(chunk.data(), got);
    return pclose(pipe) == 0 ? text : std::string();
}

bool Succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The number after `label` on the line where it appears, within `block`.
std::optional<long> NumberAfter(const std::string& block, const std::string& label) {
    const std::size_t at = block.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtol(block.c_str() + at + label.size(), nullptr, 10);
}

// Splits `pactl list` output into its entries, each starting with `heading`.
std::vector<std::string> Entries(const std::string& listing, const std::string& heading) {
    std::vector<std::string> entries;
    for (std::size_t at = listing.find(heading); at != std::string::npos;) {
        const std::size_t next = listing.find(heading, at + 1);
        entries.push_back(listing.substr(at, next - at));
        at = next;
    }
    return entries;
}

// Our playback stream as the server reports it.
struct ServerReport {
    long index = 0;
    long sink = 0;
    std::chrono::microseconds buffer{0};      // what the server holds for us
    std::chrono::microseconds sinkLatency{0}; // and its sink's latency
};

std::optional<ServerReport> ReportOfOurStream() {
    const std::string ours = "application.process.id = \"" + std::to_string(getpid()) + "\"";
    for (const std::string& entry : Entries(Output("pactl list sink-inputs"), "Sink Input #")) {
        if (entry.find(ours) == std::string::npos)
            continue;
        const auto index = NumberAfter(entry, "Sink Input #");
        const auto sink = NumberAfter(entry, "Sink: ");
        const auto buffer = NumberAfter(entry, "Buffer Latency: ");
        const auto sinkLatency = NumberAfter(entry, "Sink Latency: ");
        if (!index || !sink || !buffer || !sinkLatency)
            return std::nullopt;
        return ServerReport{*index, *sink, std::chrono::microseconds(*buffer),
                            std::chrono::microseconds(*sinkLatency)};
    }
    return std::nullopt;
}

// A sink's index and the latency it is configured for.
struct SinkReport {
    long index = 0;
    std::chrono::microseconds configured{0};
};

std::optional<SinkReport> ReportOfSink(const std::string& name) {
    for (const std::string& entry : Entries(Output("pactl list sinks"), "Sink #")) {
        if (entry.find("Name: " + name + "\n") == std::string::npos)
            continue;
        const auto index = NumberAfter(entry, "Sink #");
        const auto configured = NumberAfter(entry, ", configured ");
        if (!index || !configured)
            return std::nullopt;
        return SinkReport{*index, std::chrono::microseconds(*configured)};
    }
    return std::nullopt;
}

// A PulseAudio server of our own in a temporary folder, with two sinks: "quick", a pipe
// sink paced by the system clock (a sound card's path, about 20 ms), and "far", a
// tunnel onto "quick" that adds its own 100 ms buffer, as a network or Bluetooth link
// does. The pipe is drained into the file `Played()` names. The server, the drain and all they
// start form one process group, ended as a whole.
class PrivateServer {
  public:
    PrivateServer() {
        char folderName[] = "/tmp/sindrel-pulse-XXXXXX";
        if (!mkdtemp(folderName))
            return;
        folder_ = folderName;
        const std::string fifo = folder_ + "/played";
        if (mkfifo(fifo.c_str(), 0600) != 0)
            return;
        const std::string socket = folder_ + "/socket";
        const std::string script =
            "cat '" + fifo + "' >'" + folder_ + "/played.raw' & exec env HOME='" + folder_ +
            "' PULSE_RUNTIME_PATH='" + folder_ +
            "' pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-level=error"
            " -L 'module-native-protocol-unix socket=" +
            socket +
            " auth-anonymous=1'"
            " -L 'module-pipe-sink sink_name=quick file=" +
            fifo +
            " format=s16le rate=48000 channels=2 use_system_clock_for_timing=yes'"
            " -L 'module-tunnel-sink server=unix:" +
            socket + " sink=quick sink_name=far'" + " >'" + folder_ + "/log' 2>&1";
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
        if (posix_spawnp(&group_, "sh", nullptr, &attributes, const_cast<char**>(argv), environ) !=
            0)
            group_ = 0;
        posix_spawnattr_destroy(&attributes);
        address_ = "unix:" + socket;
    }

    ~PrivateServer() {
        if (group_ > 0) {
            kill(-group_, SIGTERM);
            waitpid(group_, nullptr, 0);
        }
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    // Waits for the server to take clients with both sinks in place; false with its log
    // in `why` when it does not within a few seconds.
    bool Ready(std::string& why) {
        const bool ready =
            group_ > 0 && WaitFor(5s, [&] { return ReportOfSink("quick") && ReportOfSink("far"); });
        if (!ready) {
            std::ifstream log(folder_ + "/log");
            std::ostringstream text;
            text << "the private PulseAudio server is not running";
            int status = 0;
            if (group_ > 0 && waitpid(group_, &status, WNOHANG) == group_) {
                group_ = 0;
                if (WIFSIGNALED(status))
                    text << " (ended by signal " << WTERMSIG(status) << ")";
                else if (WIFEXITED(status))
                    text << " (exited with " << WEXITSTATUS(status) << ")";
            }
            text << ": " << log.rdbuf();
            why = text.str();
        }
        return ready;
    }

    const std::string& Address() const { return address_; }
    // What the sink "quick" has played so far, as 16-bit stereo at 48 kHz.
    std::string Played() const { return folder_ + "/played.raw"; }
    const std::string& Folder() const { return folder_; }

  private:
    std::string folder_;
    std::string address_;
    pid_t group_ = 0;
};

// Points PULSE_SERVER at `address` for the test's length.
class ServerAddress {
  public:
    explicit ServerAddress(const std::string& address) {
        if (const char* before = std::getenv("PULSE_SERVER"))
            saved_ = before;
        setenv("PULSE_SERVER", address.c_str(), 1);
    }
    ~ServerAddress() {
        if (saved_)
            setenv("PULSE_SERVER", saved_->c_str(), 1);
        else
            unsetenv("PULSE_SERVER");
    }

  private:
    std::optional<std::string> saved_;
};

// A buffer of `seconds` of a constant half-scale level on `mixer`.
std::shared_ptr<SoundBuffer> Level(Mixer& mixer, double seconds) {
    const int rate = mixer.Rate();
    std::vector<std::int16_t> samples(static_cast<size_t>(seconds * rate), 16384);
    BufferDescription d;
    d.bufferBytes = static_cast<std::uint32_t>(samples.size() * 2);
    d.format = {1,  1, static_cast<std::uint32_t>(rate), static_cast<std::uint32_t>(rate) * 2, 2,
                16, 0};
    return mixer.CreateBuffer(d, std::as_bytes(std::span(samples)));
}

// The left channel of 16-bit stereo `bytes`.
std::vector<std::int16_t> LeftChannel(const std::string& bytes) {
    std::vector<std::int16_t> left(bytes.size() / 4);
    for (std::size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], bytes.data() + 4 * i, 2);
    return left;
}

// A run of sound in a channel: its first sample and its length.
struct SoundRun {
    std::size_t start = 0;
    std::size_t length = 0;
};

std::vector<SoundRun> Runs(const std::vector<std::int16_t>& channel) {
    std::vector<SoundRun> runs;
    for (std::size_t i = 0; i < channel.size(); ++i) {
        if (channel[i] == 0)
            continue;
        if (runs.empty() || runs.back().start + runs.back().length != i)
            runs.push_back({i, 0});
        ++runs.back().length;
    }
    return runs;
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PulseOutputWithoutServer, GivesUpAtOnceWhenNoServerListens) {
    ServerAddress address("unix:/nonexistent/sindrel-test/socket");
    std::string reason;
    const auto started = Steady::now();
    EXPECT_FALSE(PulseOutput::Connect(10s, reason));
    EXPECT_LT(Steady::now() - started, 5s) << "waited for a server that is not there";
    EXPECT_FALSE(reason.empty());
}

// A socket that takes connections into its backlog and never answers: the start-up
// waits no longer than it allows, then plays without the server.
TEST(PulseOutputWithoutServer, GivesUpOnAServerThatDoesNotAnswer) {
    char folder[] = "/tmp/sindrel-silent-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    path.copy(name.sun_path, sizeof name.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    {
        ServerAddress address("unix:" + path);
        std::string reason;
        EXPECT_FALSE(PulseOutput::Connect(300ms, reason));
        EXPECT_EQ(reason, "the sound server does not answer");
    }
    close(listener);
    unlink(path.c_str());
    rmdir(folder);
}

class PulseOutputOnServer : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new PrivateServer;
        // The server's clients, ours and pactl, find it through PULSE_SERVER.
        setenv("HOME", server_->Folder().c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", server_->Folder().c_str(), 1);
        setenv("PULSE_SERVER", server_->Address().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(server_->Ready(why)) << why;
        ASSERT_TRUE(Succeeds("pactl set-default-sink quick"));
        output = PulseOutput::Connect(5s, why);
        ASSERT_TRUE(output) << why;
        ASSERT_EQ(output->Format().rate, 48000) << "the sink's own rate";
    }

    // Opens the stream and plays the level for `seconds` from now, until stopped.
    std::shared_ptr<SoundBuffer> PlayLevel(double seconds) {
        EXPECT_TRUE(output->OpenStream());
        auto level = Level(output->GetMixer(), seconds);
        sentAt = Steady::now();
        EXPECT_TRUE(level->Play(0, ScheduledTime{sentAt, 1}, std::nullopt));
        output->Queued();
        return level;
    }

    static PrivateServer* server_;
    std::unique_ptr<PulseOutput> output;
    Steady::time_point sentAt;
};

PrivateServer* PulseOutputOnServer::server_ = nullptr;

// The server holds far more of our sound than a short period, so a stall of this program
// that long is not heard; yet a stop is heard at once, not after what is buffered.
TEST_F(PulseOutputOnServer, KeepsADeepBufferAndAStopStillActsAtOnce) {
    const std::size_t before = ReadAll(server_->Played()).size();
    auto level = PlayLevel(3);
    std::this_thread::sleep_for(200ms);
    const auto report = ReportOfOurStream();
    ASSERT_TRUE(report) << "the server does not list our stream";
    EXPECT_GE(report->buffer, 150ms)
        << "the server holds only " << report->buffer.count() << " us of our sound";
    std::this_thread::sleep_for(200ms);
    const auto stoppedAt = Steady::now();
    ASSERT_TRUE(level->Stop());
    output->Queued();
    std::this_thread::sleep_for(600ms);
    const std::vector<std::int16_t> played = LeftChannel(ReadAll(server_->Played()).substr(before));
    const std::vector<SoundRun> runs = Runs(played);
    ASSERT_EQ(runs.size(), 1u) << "the level was broken or not played";
    // It sounded from about when it was sent to about when it was stopped, its 5 ms fade
    // included: the stop replaced the sound the buffer held. A busy machine may be late
    // to take the stop, but never by the 300 ms held...
    const double sounded = std::chrono::duration<double, std::milli>(stoppedAt - sentAt).count();
    const double length = static_cast<double>(runs[0].length) / 48;
    EXPECT_GT(length, sounded - 40);
    EXPECT_LT(length, sounded + 150) << "the stop waited for the buffer to play out";
    // ...from where the server had not yet taken it: the fade is whole, not cut short.
    int steepest = 0;
    const std::size_t end = runs[0].start + runs[0].length;
    for (std::size_t i = end - 300; i < end; ++i)
        steepest = std::max(steepest, std::abs(played[i + 1] - played[i]));
    EXPECT_LT(steepest, 200) << "the sound ends in a step";
}

// The picture waits for the sound: a moment of a schedule is heard after the sink's
// latency, far behind on a sink like a wireless headset (a tunnel adds 100 ms or more).
TEST_F(PulseOutputOnServer, AMomentIsHeardAfterTheSinksLatency) {
    for (const char* sink : {"quick", "far"}) {
        SCOPED_TRACE(sink);
        ASSERT_TRUE(Succeeds(std::string("pactl set-default-sink ") + sink));
        output->ReleaseStream();
        auto level = PlayLevel(3);
        std::this_thread::sleep_for(500ms);
        std::vector<double> reported;
        std::vector<double> heard;
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(100ms);
            const auto report = ReportOfOurStream();
            ASSERT_TRUE(report);
            reported.push_back(static_cast<double>(report->sinkLatency.count()) / 1000);
            // A new schedule's first moment, sent now.
            const ScheduledTime now{Steady::now(), 100 + static_cast<std::uint64_t>(i)};
            heard.push_back(
                std::chrono::duration<double, std::milli>(level->HeardAt(now) - now.at).count());
        }
        const double sinkMs = std::accumulate(reported.begin(), reported.end(), 0.0) / 10;
        const double heardMs = std::accumulate(heard.begin(), heard.end(), 0.0) / 10;
        // The rewrite's margin and the sink's read-ahead come on top of the sink's latency.
        EXPECT_GE(heardMs, sinkMs - 5) << "the picture would run ahead of the sound";
        EXPECT_LE(heardMs, sinkMs + 45) << "the picture would lag the sound";
        level->Stop();
        output->Queued();
    }
}

} // namespace
