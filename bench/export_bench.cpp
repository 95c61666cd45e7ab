// Renders a long text with the real program to WAV, OGG and MP3 and prints, for each, the
// audio's duration, the wall time, how many times faster than real time the render ran
// and the program's peak memory. Two text lengths show whether the memory grows with
// the text. Then it measures the preparation of a 60 MB text (reading, decoding, counting)
// up to the moment the output file is opened: its time and the peak memory until then.
// Last, when ebook2cw is installed, both export a shorter text to OGG and MP3, whole and
// in parts; given an earlier build of the program, it exports the same beside them.
//   export_bench <Sindrel> [characters] [compared characters] [earlier Sindrel]
//   (default 100000, 10000)
#include "settings/SettingsStore.h"

#include <sndfile.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Measured {
    double wallSeconds = 0;
    double audioSeconds = 0;
    long peakKilobytes = 0;
};

// A text of `characters` characters: words of the letters, digits and a few signs.
std::string MakeText(long characters) {
    const std::string words[] = {"CQ", "DE", "SINDREL", "PARIS", "599", "TU", "QTH", "73", "RST?"};
    std::string text;
    for (size_t i = 0; static_cast<long>(text.size()) < characters; ++i) {
        text += words[i % std::size(words)];
        text += ' ';
    }
    text.resize(static_cast<size_t>(characters));
    return text;
}

// Starts the program exporting `text` to `out`; the child's id, or -1.
pid_t StartExport(const char* program, const std::filesystem::path& text,
                  const std::filesystem::path& out) {
    std::fflush(nullptr); // or the child would write what waits in the buffers again
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, "--export", out.c_str(), "--quiet", text.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

bool Render(const char* program, const std::filesystem::path& text,
            const std::filesystem::path& out, Measured& measured) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = StartExport(program, text, out);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    measured.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.peakKilobytes = usage.ru_maxrss;
    SF_INFO info{};
    SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    sf_close(file);
    measured.audioSeconds = static_cast<double>(info.frames) / info.samplerate;
    return true;
}

// Starts an export of `text` and stops it once its output file has been opened, which
// happens when the text is ready to be keyed. False when the program ended first.
bool Prepare(const char* program, const std::filesystem::path& text,
             const std::filesystem::path& out, Measured& measured) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = StartExport(program, text, out);
    if (child < 0)
        return false;
    const auto outputOpened = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(out.parent_path()))
            if (entry.path() != text && entry.is_regular_file() && entry.file_size() > 0)
                return true;
        return false;
    };
    int status = 0;
    rusage usage{};
    while (!outputOpened()) {
        if (wait4(child, &status, WNOHANG, &usage) == child)
            return false;
        usleep(2000);
    }
    measured.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(child, SIGKILL);
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    measured.peakKilobytes = usage.ru_maxrss;
    return true;
}

// Runs `arguments` (the program looked up on PATH) with HOME set to `home`, so that it
// keeps its configuration there; the wall time in seconds, or a negative value on failure,
// and the peak memory.
Measured TimedRun(const std::vector<std::string>& arguments, const std::filesystem::path& home) {
    const auto start = std::chrono::steady_clock::now();
    std::fflush(nullptr); // or the child would write what waits in the buffers again
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    Measured measured;
    measured.wallSeconds = -1;
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return measured;
    measured.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.peakKilobytes = usage.ru_maxrss;
    return measured;
}

// The total size of the files in `folder` whose names begin with `prefix`, in bytes.
std::uintmax_t SizeOf(const std::filesystem::path& folder, const std::string& prefix) {
    std::uintmax_t size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix))
            size += entry.file_size();
    return size;
}

// One export made by both programs: our options and ebook2cw's, beyond the common ones.
struct ComparedKind {
    const char* name;
    const char* extension;
    std::vector<std::string> ours;
    std::vector<std::string> its;
};

// Removes the files in `folder` whose names begin with `prefix`.
void RemoveFiles(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix))
            found.push_back(entry.path());
    for (const auto& path : found)
        std::filesystem::remove(path);
}

// Exports the same text with the program and with ebook2cw, another converter of text to
// Morse audio, at 20 wpm and 48 kHz: OGG and MP3 at each one's default quality, ours at
// a --quality of its own, and both split into parts of ten minutes; the times, total
// sizes and our peak memory side by side, and the earlier build's time and size when one
// is given. The programs run in a folder of their own with a Settings.dat at 20 wpm.
bool CompareWithEbook2cw(const char* program, const char* earlier,
                         const std::filesystem::path& programFolder,
                         const std::filesystem::path& work, long characters) {
    if (std::system("command -v ebook2cw >/dev/null 2>&1") != 0) {
        std::printf("\nebook2cw is not installed: no side-by-side figures\n");
        return true;
    }
    const std::filesystem::path folder = work / "compare";
    std::filesystem::create_directories(folder / "Tones");
    std::filesystem::copy_file(programFolder / "Tones/Tone001.wav", folder / "Tones/Tone001.wav");
    StoredSettings settings = StoredSettings::Defaults();
    settings[Setting::SpeedPreset] = 5; // Custom
    settings[Setting::DotLength] = 60;  // PARIS timing at 20 wpm
    settings[Setting::DashLength] = 180;
    settings[Setting::DotDashPause] = 60;
    settings[Setting::LetterPause] = 180;
    settings[Setting::SpacePause] = 60; // with the letter pauses on either side: 7 dots
    std::ofstream(folder / "Settings.dat") << FormatSettingsStore(settings);
    if (chdir(folder.c_str()) != 0)
        return false;
    const std::filesystem::path text = folder / "text.txt";
    std::ofstream(text) << MakeText(characters);
    std::printf("\nside by side with ebook2cw, %ld characters, 20 wpm, 48 kHz, on %u cores\n",
                characters, std::thread::hardware_concurrency());
    std::printf("%-22s %9s %9s %7s %11s %11s %7s %10s", "kind", "ours (s)", "its (s)", "ratio",
                "ours (KiB)", "its (KiB)", "ratio", "peak (MiB)");
    if (earlier)
        std::printf(" %11s %7s %7s", "earlier (s)", "ratio", "size");
    std::printf("\n");
    const std::vector<ComparedKind> kinds = {
        {"ogg", "ogg", {}, {"-O"}},
        {"ogg --quality 0", "ogg", {"--quality", "0"}, {"-O"}},
        {"mp3", "mp3", {}, {}},
        {"mp3 --quality 3", "mp3", {"--quality", "3"}, {}},
        {"ogg split, 10 minutes", "ogg", {"--split-minutes", "10"}, {"-O", "-d", "600"}},
        {"mp3 split, 10 minutes", "mp3", {"--split-minutes", "10"}, {"-d", "600"}},
    };
    // The program's export of the text in `kind`: its time and peak, and its files' size.
    const auto exportWith = [&](const char* exporter, const ComparedKind& kind,
                                std::uintmax_t& size) {
        std::vector<std::string> arguments = {
            exporter, "--export", (folder / "ours.").string() + kind.extension, "--quiet"};
        arguments.insert(arguments.end(), kind.ours.begin(), kind.ours.end());
        arguments.push_back(text.string());
        const Measured measured = TimedRun(arguments, folder);
        size = SizeOf(folder, "ours");
        RemoveFiles(folder, "ours");
        return measured;
    };
    for (const ComparedKind& kind : kinds) {
        std::uintmax_t ourSize = 0;
        const Measured ours = exportWith(program, kind, ourSize);
        std::vector<std::string> its = {
            "ebook2cw", "-w", "20", "-s", "48000", "-o", (folder / "its").string()};
        its.insert(its.end(), kind.its.begin(), kind.its.end());
        its.push_back(text.string());
        const double itsTime = TimedRun(its, folder).wallSeconds;
        const auto itsSize = static_cast<double>(SizeOf(folder, "its"));
        RemoveFiles(folder, "its");
        if (ours.wallSeconds < 0 || itsTime < 0)
            return false;
        std::printf("%-22s %9.2f %9.2f %7.2f %11.0f %11.0f %7.2f %10.1f", kind.name,
                    ours.wallSeconds, itsTime, ours.wallSeconds / itsTime,
                    static_cast<double>(ourSize) / 1024, itsSize / 1024,
                    static_cast<double>(ourSize) / itsSize,
                    static_cast<double>(ours.peakKilobytes) / 1024);
        if (earlier) {
            std::uintmax_t earlierSize = 0;
            const Measured before = exportWith(earlier, kind, earlierSize);
            if (before.wallSeconds < 0)
                return false;
            std::printf(" %11.2f %7.2f %7.2f", before.wallSeconds, before.wallSeconds / itsTime,
                        static_cast<double>(earlierSize) / itsSize);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_bench <Sindrel> [characters] [compared characters] "
                             "[earlier Sindrel]\n");
        return 2;
    }
    const std::string absolute = std::filesystem::absolute(argv[1]).string();
    const char* program = absolute.c_str();
    const long characters = argc > 2 ? std::atol(argv[2]) : 100000;
    // Ten thousand characters are about an hour and a half of sound, which each program
    // encodes in well under a minute.
    const long compared = argc > 3 ? std::atol(argv[3]) : 10000;
    const std::string earlier = argc > 4 ? std::filesystem::absolute(argv[4]).string() : "";
    // The program reads its tone from Tones/ in the current folder: run beside it.
    const std::filesystem::path folder = std::filesystem::path(program).parent_path();
    if (chdir(folder.c_str()) != 0)
        return 1;
    // A folder of this run's own: benches may run side by side.
    std::string pattern = (std::filesystem::temp_directory_path() / "export_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path work = pattern;
    std::printf("%-6s %10s %12s %10s %12s %12s\n", "kind", "characters", "audio (s)", "wall (s)",
                "x real time", "peak (MiB)");
    for (const long length : {characters / 10, characters}) {
        const std::filesystem::path text = work / ("text" + std::to_string(length) + ".txt");
        std::ofstream(text) << MakeText(length);
        for (const char* kind : {"wav", "ogg", "mp3"}) {
            Measured measured;
            if (!Render(program, text, work / (std::string("out.") + kind), measured)) {
                std::fprintf(stderr, "the %s export failed\n", kind);
                return 1;
            }
            std::printf("%-6s %10ld %12.1f %10.2f %12.0f %12.1f\n", kind, length,
                        measured.audioSeconds, measured.wallSeconds,
                        measured.audioSeconds / measured.wallSeconds,
                        static_cast<double>(measured.peakKilobytes) / 1024);
        }
    }

    constexpr long LongText = 60'000'000;
    const std::filesystem::path prepared = work / "prepared";
    std::filesystem::create_directories(prepared);
    const std::filesystem::path text = prepared / "text60MB.txt";
    std::ofstream(text) << MakeText(LongText);
    Measured measured;
    if (!Prepare(program, text, prepared / "out.wav", measured)) {
        std::fprintf(stderr, "the export of the 60 MB text ended before its output\n");
        return 1;
    }
    std::printf("\npreparation of a %ld-character text: %.2f s, peak %.1f MiB\n", LongText,
                measured.wallSeconds, static_cast<double>(measured.peakKilobytes) / 1024);
    if (!CompareWithEbook2cw(program, earlier.empty() ? nullptr : earlier.c_str(), folder, work,
                             compared)) {
        std::fprintf(stderr, "the side-by-side exports failed\n");
        return 1;
    }
    std::filesystem::remove_all(work);
    return 0;
}
