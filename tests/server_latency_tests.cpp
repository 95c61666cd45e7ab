// The sound server's latency for our playback stream, read from a private PulseAudio
// server that this test starts: no server at all, a stream on a quick sink, on a sink
// with a larger latency, moved between them while playing, and closed.
#include "sound/ServerLatency.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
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
using Clock = std::chrono::steady_clock;

// Waits up to `limit` for `done`; whether it came.
template <typename Condition> bool WaitFor(std::chrono::milliseconds limit, Condition done) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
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
    std::chrono::microseconds latency{0}; // its buffer latency plus its sink's latency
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
        return ServerReport{*index, *sink, std::chrono::microseconds(*buffer + *sinkLatency)};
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
// does. The pipe is drained into /dev/null. The server, the drain and all they start
// form one process group, ended as a whole.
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
            "cat '" + fifo + "' >/dev/null & exec env HOME='" + folder_ + "' PULSE_RUNTIME_PATH='" +
            folder_ +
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
    const std::string& Folder() const { return folder_; }

  private:
    std::string folder_;
    std::string address_;
    pid_t group_ = 0;
};

// A playback stream of silence through SDL's PulseAudio output, which the server counts
// as this process's: the player runs as a process of its own that names our process id
// to the server. (SDL's output never releases some of libpulse's operations, and libpulse
// recycles operations between its users, so in one process those leaks would show up
// under our own calls.)
class Stream {
  public:
    Stream() {
        int input[2];
        int output[2];
        if (pipe(input) != 0)
            return;
        if (pipe(output) != 0) {
            close(input[0]);
            close(input[1]);
            return;
        }
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable)
            environment.emplace_back(*variable);
        environment.push_back("PULSE_PROP=application.process.id=" + std::to_string(getpid()));
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        char path[] = SILENCE_PLAYER_PATH;
        char* argv[] = {path, nullptr};
        if (posix_spawn(&player_, path, &actions, nullptr, argv, envp.data()) != 0)
            player_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        toPlayer_ = input[1];
        fromPlayer_ = fdopen(output[0], "r");
    }
    ~Stream() {
        Close();
        if (fromPlayer_)
            fclose(fromPlayer_);
    }

    // Waits for the stream to play; what the player said when it does not.
    bool Open(std::string& why) {
        std::array<char, 512> line{};
        if (player_ == 0 || !fromPlayer_ || !fgets(line.data(), line.size(), fromPlayer_)) {
            why = "the player did not start";
            return false;
        }
        why = line.data();
        return why == "open\n";
    }

    // Closes the stream and waits for the player to end.
    void Close() {
        if (toPlayer_ >= 0)
            close(toPlayer_);
        toPlayer_ = -1;
        if (player_ > 0)
            waitpid(player_, nullptr, 0);
        player_ = 0;
    }

  private:
    pid_t player_ = 0;
    int toPlayer_ = -1;
    FILE* fromPlayer_ = nullptr;
};

// Whether the figure agrees with the server's own reports over the last second, which
// the figure averages: it lies within 5 ms of their mean, widened by three times that
// mean's standard error. A single report swings by up to a block of the sink's writes (a
// tunnel's by tens of milliseconds), so single readings are not compared.
testing::AssertionResult AgreesWithServer(const ServerLatency& latency, long sink) {
    constexpr int Count = 10;
    std::vector<double> reports;
    for (int i = 0; i < Count; ++i) {
        std::this_thread::sleep_for(100ms);
        const auto report = ReportOfOurStream();
        if (!report || report->sink != sink)
            return testing::AssertionFailure()
                   << "the server does not list our stream on sink " << sink;
        reports.push_back(static_cast<double>(report->latency.count()));
    }
    const auto figure = latency.Latest();
    if (!figure)
        return testing::AssertionFailure() << "no figure while the stream plays";
    const double mean = std::accumulate(reports.begin(), reports.end(), 0.0) / Count;
    double squares = 0;
    for (double report : reports)
        squares += (report - mean) * (report - mean);
    // The figure is itself a mean, over the second before these readings: on a sink whose
    // latency swings (a tunnel, by tens of milliseconds) the two means differ by about a
    // reading's own spread.
    const double allowed = 5000 + 2 * std::sqrt(squares / (Count - 1));
    if (std::abs(static_cast<double>(figure->count()) - mean) > allowed)
        return testing::AssertionFailure()
               << "the figure is " << figure->count() << " us, the server reported " << mean
               << " us on average (allowed difference " << allowed << " us)";
    return testing::AssertionSuccess();
}

// One case: the stream opens on "quick", the default sink, is moved along `moves` while
// playing, and closes.
struct Route {
    const char* name;
    std::vector<std::string> moves;
};

class ServerLatencyRoutes : public testing::TestWithParam<Route> {
  protected:
    static void SetUpTestSuite() {
        server_ = new PrivateServer;
        // The server's clients, ours and pactl, find it through PULSE_SERVER; SDL plays
        // through it rather than the dummy output the test runner chooses.
        setenv("HOME", server_->Folder().c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", server_->Folder().c_str(), 1);
        setenv("PULSE_SERVER", server_->Address().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(server_->Ready(why)) << why;
    }

    static PrivateServer* server_;
};

PrivateServer* ServerLatencyRoutes::server_ = nullptr;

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

TEST(ServerLatencyWithoutServer, GivesUpAtOnceWhenNoServerListens) {
    ServerAddress address("unix:/nonexistent/sindrel-test/socket");
    ServerLatency latency;
    EXPECT_TRUE(WaitFor(1s, [&] {
        return latency.State() == ServerLatency::Connection::Unavailable;
    })) << "the failed connection was not noticed at once";
    EXPECT_FALSE(latency.Latest());
}

// A socket that takes connections into its backlog and never answers: whatever the
// server does, starting and ending the reader never wait for it.
TEST(ServerLatencyWithoutServer, NeverWaitsForAServerThatDoesNotAnswer) {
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
        ServerLatency latency;
        EXPECT_EQ(latency.State(), ServerLatency::Connection::Connecting);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(latency.State(), ServerLatency::Connection::Connecting);
        EXPECT_FALSE(latency.Latest());
    }
    close(listener);
    unlink(path.c_str());
    rmdir(folder);
}

TEST_P(ServerLatencyRoutes, FollowsOurStream) {
    const Route& route = GetParam();
    ServerLatency latency;
    ASSERT_TRUE(WaitFor(1s, [&] {
        return latency.State() == ServerLatency::Connection::Connected;
    })) << "no connection to the private server";
    // The tunnel's own stream plays on the server too, but it is not ours.
    EXPECT_FALSE(latency.Latest()) << "a figure before our stream opened";

    Stream stream;
    std::string why;
    ASSERT_TRUE(stream.Open(why)) << why;
    EXPECT_TRUE(WaitFor(1s, [&] { return latency.Latest().has_value(); }))
        << "no figure within a second of the stream opening";

    std::string sinkName = "quick";
    for (const std::string& move : route.moves) {
        const auto ours = ReportOfOurStream();
        ASSERT_TRUE(ours) << "the server does not list our stream";
        ASSERT_TRUE(Succeeds("pactl move-sink-input " + std::to_string(ours->index) + " " + move));
        sinkName = move;
    }
    const auto sink = ReportOfSink(sinkName);
    ASSERT_TRUE(sink);
    // The figure follows a move within a second; the server's own report settles as well.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(AgreesWithServer(latency, sink->index));
    const auto figure = latency.Latest();
    ASSERT_TRUE(figure);
    EXPECT_GE(*figure, sink->configured)
        << "the figure leaves out the latency the sink " << sinkName << " is configured for";

    stream.Close();
    EXPECT_TRUE(WaitFor(1s, [&] { return !latency.Latest(); })) << "the figure outlived the stream";
}

INSTANTIATE_TEST_SUITE_P(Sinks, ServerLatencyRoutes,
                         testing::Values(Route{"PipeSink", {}}, Route{"SlowerTunnelSink", {"far"}},
                                         Route{"BackToThePipeSink", {"far", "quick"}}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
