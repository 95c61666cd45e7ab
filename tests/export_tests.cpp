// The command-line export, run on the real program in a folder of its own.
#include "engine/MorseAlphabet.h"
#include "export/OutputFormat.h"
#include "export/PacedKeying.h"
#include "settings/SettingsStore.h"
#include "support/SmallDisk.h"
#include "support/ToneEdges.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What one run of a program left behind. `status` keeps -1 when the program did not start, did not
// end within the wait or was ended by a signal, so a test that expects 0, 1 or 2 fails in those
// cases too.
struct Result {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Samples are interleaved by channel, as libsndfile gives them. The default value, a rate of 0 and
// no samples, is also what Decode returns for a file it cannot open, so tests check the rate or
// the sample count before they look further.
struct Decoded {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};

// PARIS timing at 20 wpm: a dot of 60 ms.
constexpr int Dot = 60, Dash = 180, Gap = 60, SpacePause = 420, LetterPause = 180;

// A program folder: the tone sample and, when asked, a Settings.dat.
class ExportTest : public testing::Test {
  protected:
    // Runs before each test body. A fatal failure here makes googletest leave the body out, so no
    // test runs in a folder that is half prepared. The folder "Tones" has to be made first, as
    // QFile::copy does not create folders.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath("Tones"));
        ASSERT_TRUE(QFile::copy(SINDREL_DATA_DIR "/Tones/Tone001.wav", Path("Tones/Tone001.wav")));
    }

    // Takes a name relative to the folder, such as "Tones/Tone001.wav", and does not look whether
    // the file exists.
    QString Path(const QString& name) const { return folder.filePath(name); }

    // Replaces what the file held before. The QFile is closed, and its buffer written out, when
    // the function returns, so a program started afterwards sees the whole content. A failed
    // ASSERT_TRUE returns from this function alone; the calling test goes on with the failure
    // recorded.
    void WriteFile(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A store with the Custom speed and the 20 wpm durations.
    void StoreTwentyWpm() const {
        // Starting from the defaults leaves the other settings, such as the pitch that the tests
        // measure at 700 Hz, as they are without a store. The speed preset and the five durations
        // are what differs.
        StoredSettings settings = StoredSettings::Defaults();
        settings[Setting::SpeedPreset] = 5;
        settings[Setting::DotLength] = Dot;
        settings[Setting::DashLength] = Dash;
        settings[Setting::DotDashPause] = Gap;
        settings[Setting::SpacePause] = SpacePause;
        settings[Setting::LetterPause] = LetterPause;
        WriteFile("Settings.dat", QByteArray::fromStdString(FormatSettingsStore(settings)));
    }

    // Runs the program in the folder with no display, `input` on its standard input.
    Result Run(const QStringList& arguments, const QByteArray& input = {}) const {
        return RunProgram(SINDREL_PATH, arguments, input);
    }

    // Runs the program with its standard output and error on a terminal: what the
    // terminal showed is the result's `out`.
    Result RunOnTerminal(const QString& arguments) const {
        // `script` gives the command a pseudo-terminal: -q drops its own messages, -e passes on
        // the command's exit status, -c takes the command, and the transcript goes to /dev/null. A
        // shell splits the command line, so `arguments` is one string here, and the quotes keep a
        // program path with spaces in one piece.
        return RunProgram("script", {"-qec", QStringLiteral("'%1' %2").arg(SINDREL_PATH, arguments),
                                     "/dev/null"});
    }

    // Run and RunOnTerminal both end up here, so `childSetup` and `extraEnvironment` work the same
    // for both. The method starts the program, hands over the input, waits at most 60 seconds and
    // then collects the two output streams and the status.
    Result RunProgram(const QString& program, const QStringList& arguments,
                      const QByteArray& input = {}) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variables are removed from a copy, so the test process keeps its own.
        // QT_QPA_PLATFORM goes as well: a value such as "offscreen" from the outside would let a
        // Qt window program start without a display and hide that it needs one.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        // Inserted after the removals, so a test can also set one of the removed variables again.
        for (const auto& [name, value] : extraEnvironment)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        // The function runs in the child after the fork and just before the new program replaces
        // it, when QProcess has already connected the standard streams. A umask, a limit or
        // another standard input set there holds for the program and leaves the test process as it
        // is.
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        process.start(program, arguments);
        // Gives a Result with status -1 and no output.
        if (!process.waitForStarted())
            return {};
        process.write(input);
        // Ends the program's standard input after the written bytes. Without it, a program that
        // reads its text up to the end of the input would wait until the 60 seconds were over.
        process.closeWriteChannel();
        // On a timeout the program may still be running. The destructor of QProcess kills it, so
        // it does not go on writing in the folder while the test is being cleaned up.
        if (!process.waitForFinished(60000))
            return {};
        Result result;
        // The exit code has no meaning after a crash or a signal, so such an end is reported as -1
        // and cannot be taken for a status the program chose.
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // Hidden names are listed too, so that a temporary file starting with a dot would show up as
    // left behind. The list comes sorted by name, which lets tests compare the lists from before
    // and after a run with ==.
    QStringList Entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Made anew for each test and deleted with its content when the fixture goes, so tests do not
    // see each other's files.
    QTemporaryDir folder;
    // Runs in the program's process before it starts, when set.
    std::function<void()> childSetup;
    // Set in the program's environment besides the test's own.
    std::vector<std::pair<QString, QString>> extraEnvironment;
};

// Reads through libsndfile whatever kind the file is, in blocks of 4096 frames, into floats
// between -1 and 1. The lossy kinds are decoded on the way, so one set of measurements serves WAV
// and coded files alike.
Decoded Decode(const QString& path) {
    Decoded decoded;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return decoded;
    decoded.rate = info.samplerate;
    decoded.channels = info.channels;
    // The channel count is known once sf_open has filled `info`, so the block is sized after it.
    // It holds 4096 frames, not 4096 single samples.
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    // sf_readf_float counts in frames and gives fewer of them at the end of the file, then 0. Just
    // the part of the block that was filled is appended: a last read of 100 mono frames adds 100
    // floats and leaves the older values behind them out.
    for (sf_count_t read; (read = sf_readf_float(file, block.data(), 4096)) > 0;)
        decoded.samples.insert(decoded.samples.end(), block.begin(),
                               block.begin() + read * info.channels);
    sf_close(file);
    return decoded;
}

// A file that cannot be opened reads as an empty array, so a comparison with the old content of a
// file fails when the export has removed it.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The keying of PARIS at 20 wpm, in ms from the first rise: each tone's start and end.
struct Tone {
    int start;
    int end;
};
// Walks the codes with `t` as the running time. P gives 0-60, 120-300, 360-540 and 600-660 ms;
// after the letter pause of 180 ms, A starts at 840. The fourteenth and last tone, the third dot
// of S, runs from 2520 to 2580.
std::vector<Tone> ParisTones() {
    std::vector<Tone> tones;
    int t = 0;
    for (const char* code : {".--.", ".-", ".-.", "..", "..."}) {
        for (const char* element = code; *element; ++element) {
            // The gap goes before an element and not after it, so a letter ends with its last tone
            // and the letter pause is counted from there.
            if (element != code)
                t += Gap;
            const int length = *element == '.' ? Dot : Dash;
            tones.push_back({t, t + length});
            t += length;
        }
        // Also added after the last letter, where it no longer reaches a tone. ParisMs therefore
        // adds that final pause itself.
        t += LetterPause;
    }
    return tones;
}
// The run of PARIS: its last tone and the letter pause after it.
int ParisMs() {
    // 2580 + 180 = 2760 ms, which is 132480 frames at 48000 Hz.
    return ParisTones().back().end + LetterPause;
}

// The frequency of the tone between `from` and `to` (frames), from its zero crossings.
double PitchBetween(const Decoded& sound, double from, double to) {
    // A sine changes its sign twice in a period, so half the crossings divided by the seconds give
    // the frequency. Over 160 ms a tone of 700 Hz has 112 periods and 224 crossings: 224 / 2 /
    // 0.16 = 700. One crossing more or less moves that result by about 3 Hz. The range counts
    // frames and indexes the samples directly, so the sound has to be mono.
    int crossings = 0;
    const auto first = static_cast<size_t>(from), last = static_cast<size_t>(to);
    for (size_t i = first + 1; i < last && i < sound.samples.size(); ++i)
        crossings += (sound.samples[i - 1] < 0) != (sound.samples[i] < 0);
    return crossings / 2.0 / ((to - from) / sound.rate);
}

} // namespace

// ---- The command line -------------------------------------------------------

struct UsageCase {
    // Becomes the last part of the test's name, so it has to be unique in its table and made of
    // letters, digits and underscores, as googletest demands. The same holds for the names in the
    // other tables.
    const char* name;
    QStringList arguments;
    // 0 for an answer such as the help, 2 for a command line the program rejects. Failures met
    // after the command line was accepted have status 1 in the tests further down.
    int status;
    const char* out; // expected in standard output
    const char* err; // expected in standard error
};

// Each row runs as a test of its own with a new fixture, so the check of the folder at the end
// sees what this single run left.
class CommandLineTest : public ExportTest, public testing::WithParamInterface<UsageCase> {};

// The folder holds no text file, not even the text.txt that one row names. A wrong command line
// has to be reported before the text is looked for and before OUT is made.
TEST_P(CommandLineTest, AnswersWithItsStatusAndText) {
    const UsageCase& c = GetParam();
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.out.contains(c.out)) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
    // `c.err` may be just the beginning of the reason: four rows expect "MP3 takes --rate", and
    // the row for 192000 Hz spells out the list of rates that follows. That is why the start and
    // the end of the message are checked separately.
    if (c.status == 2) {
        // The reason first, on one line, then where the usage is; not the usage itself.
        EXPECT_TRUE(result.err.startsWith(QByteArray("Sindrel: ") + c.err))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.endsWith("\nTry 'Sindrel --help'.\n")) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("Usage:")) << "a usage error buries its reason";
    } else
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    // Nothing but the tone folder is left in the folder.
    EXPECT_EQ(Entries(), QStringList{"Tones"});
}

// Many rows sit right at a limit: 7999 Hz is one below the lowest rate, quality 11 one above the
// highest, and a Farnsworth speed of 15 equal to --wpm 15 shows that "below" excludes equality.
// 65536 Hz lies inside the general range of 8000 to 192000 and is refused for FLAC alone, so the
// kind of file has to be asked as well.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    testing::Values(
        UsageCase{"Help", {"--help"}, 0, "--export <OUT>", ""},
        UsageCase{"ShortHelp", {"-h"}, 0, "--export <OUT>", ""},
        UsageCase{"Version", {"--version"}, 0, "Sindrel 1.1\n", ""},
        UsageCase{"UnknownOption", {"--bogus"}, 2, "", "Unknown option 'bogus'"},
        UsageCase{"MissingOut", {"--export"}, 2, "", "Missing value after '--export'"},
        UsageCase{"NoExport", {"text.txt"}, 2, "", "Missing --export OUT"},
        UsageCase{"OtherExtension",
                  {"--export", "out.aiff"},
                  2,
                  "",
                  "OUT must end in one of .wav, .flac, .ogg, .opus, .mp3"},
        UsageCase{"RateTooLow",
                  {"--export", "out.wav", "--rate", "7999"},
                  2,
                  "",
                  "--rate takes 8000 to 192000 Hz"},
        UsageCase{"RateNotANumber",
                  {"--export", "out.wav", "--rate", "fast"},
                  2,
                  "",
                  "--rate takes 8000 to 192000 Hz"},
        UsageCase{"OpusAtOtherRate",
                  {"--export", "out.opus", "--rate", "44100"},
                  2,
                  "",
                  "Opus takes --rate 8000, 12000, 16000, 24000 or 48000"},
        UsageCase{"WpmZero", {"--export", "out.wav", "--wpm", "0"}, 2, "", "--wpm takes 1 to 100"},
        UsageCase{"WpmNotANumber",
                  {"--export", "out.wav", "--wpm", "nan"},
                  2,
                  "",
                  "--wpm takes 1 to 100"},
        UsageCase{"FarnsworthAlone",
                  {"--export", "out.wav", "--farnsworth", "5"},
                  2,
                  "",
                  "--farnsworth needs --wpm"},
        UsageCase{"FarnsworthNotBelowWpm",
                  {"--export", "out.wav", "--wpm", "15", "--farnsworth", "15"},
                  2,
                  "",
                  "--farnsworth takes 1 words a minute or more, below --wpm"},
        UsageCase{"SplitMinutesZero",
                  {"--export", "out.wav", "--split-minutes", "0"},
                  2,
                  "",
                  "--split-minutes takes more than 0"},
        UsageCase{"SplitAtNothing",
                  {"--export", "out.wav", "--split-at", ""},
                  2,
                  "",
                  "--split-at takes a MARKER"},
        UsageCase{"FlacAtARateItsEncoderRefuses",
                  {"--export", "out.flac", "--rate", "65536"},
                  2,
                  "",
                  "this libsndfile cannot write .flac at 65536 Hz"},
        UsageCase{"QualityOfALosslessKind",
                  {"--export", "out.flac", "--quality", "5"},
                  2,
                  "",
                  "--quality is for .ogg, .opus and .mp3"},
        UsageCase{"QualityAboveTen",
                  {"--export", "out.ogg", "--quality", "11"},
                  2,
                  "",
                  "--quality takes 0 to 10"},
        UsageCase{"TwoTexts", {"--export", "out.wav", "a", "b"}, 2, "", "Only one TEXT"},
        UsageCase{
            "Mp3At9000", {"--export", "out.mp3", "--rate", "9000"}, 2, "", "MP3 takes --rate"},
        UsageCase{
            "Mp3At64000", {"--export", "out.mp3", "--rate", "64000"}, 2, "", "MP3 takes --rate"},
        UsageCase{
            "Mp3At88200", {"--export", "out.mp3", "--rate", "88200"}, 2, "", "MP3 takes --rate"},
        UsageCase{
            "Mp3At96000", {"--export", "out.mp3", "--rate", "96000"}, 2, "", "MP3 takes --rate"},
        UsageCase{
            "Mp3At192000",
            {"--export", "out.mp3", "--rate", "192000"},
            2,
            "",
            "MP3 takes --rate 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- What is rendered ---------------------------------------------------------

class ExactnessTest : public ExportTest, public testing::WithParamInterface<int> {};

// Takes the speed from the stored settings, as no --wpm is given, and compares the sound with
// ParisTones. A dot of 60 ms is 2880 frames at 48000 Hz but 661.5 at 11025 Hz, which no whole
// number of frames can meet; hence the tolerance of one frame.
TEST_P(ExactnessTest, ParisAtTwentyWpmHasEveryElementAndGapWithinOneSample) {
    const int rate = GetParam();
    StoreTwentyWpm();
    WriteFile("paris.txt", "PARIS");
    const Result result =
        Run({"--export", "paris.wav", "--rate", QString::number(rate), "paris.txt"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    const Decoded sound = Decode(Path("paris.wav"));
    ASSERT_EQ(sound.rate, rate);
    ASSERT_EQ(sound.channels, 1);
    // Compared without a tolerance: 2760 ms are a whole number of frames at each of the three
    // rates, for instance 30429 at 11025 Hz. The final letter pause belongs to the length.
    EXPECT_EQ(static_cast<long long>(sound.samples.size()), std::llround(ParisMs() * rate / 1000.0))
        << "the file is as long as the run";

    const ToneEdges edges = FindToneEdges(sound.samples, rate, 700);
    const std::vector<Tone> tones = ParisTones();
    // The counts are asserted first, since the loop below indexes the edges by the tone's number.
    // An extra or a lost element would otherwise shift each comparison after it or read past the
    // end.
    ASSERT_EQ(edges.rises.size(), tones.size());
    ASSERT_EQ(edges.falls.size(), tones.size());
    const double framesPerMs = rate / 1000.0;
    for (size_t i = 0; i < tones.size(); ++i) {
        // The length of a tone is the difference between two measured edges, so a shift that the
        // edge finder gives to both of them cancels out. The gaps below are measured in the same
        // way.
        EXPECT_NEAR(edges.falls[i] - edges.rises[i], (tones[i].end - tones[i].start) * framesPerMs,
                    1.0)
            << "element " << i;
        // The first element has no gap before it.
        if (i > 0) {
            EXPECT_NEAR(edges.rises[i] - edges.falls[i - 1],
                        (tones[i].start - tones[i - 1].end) * framesPerMs, 1.0)
                << "gap before element " << i;
        }
    }
    // Element 1 is the first dash of P. Leaving out 10 ms at both ends keeps the ramps out of the
    // count and leaves 160 ms of the steady tone.
    EXPECT_NEAR(PitchBetween(sound, edges.rises[1] + 0.01 * rate, edges.falls[1] - 0.01 * rate),
                700, 10)
        << "the default pitch sounds the sample at 700 Hz";
}

// 48000 Hz has 48 frames in a millisecond. At 44100 and 11025 Hz a millisecond is no whole number
// of frames, so these two show whether rounding stays within the one frame allowed.
INSTANTIATE_TEST_SUITE_P(Rates, ExactnessTest, testing::Values(48000, 44100, 11025),
                         [](const auto& row) { return std::to_string(row.param) + "Hz"; });

// ---- Speeds from the command line ----------------------------------------------

// A pace as the formulas give it, in seconds.
struct Pace {
    // The gaps are whole silences between two tones and not additions to a shorter one: PacedTones
    // uses `wordGap` in place of `letterGap` between words.
    double dot;
    double letterGap;
    double wordGap;
};

// Standard timing with the word PARIS as 50 dots, so a dot is 60 / 50 / wpm seconds, with 3 dots
// between letters and 7 between words. At 20 wpm that gives 0.06, 0.18 and 0.42 s, the same as the
// constants at the top in milliseconds.
Pace WpmFormula(double wpm) {
    return {1.2 / wpm, 3.6 / wpm, 8.4 / wpm};
}

// `s` is the overall speed and `c` the faster one at which the letters are sent. The time left
// after the 31 dots of tones and element gaps in PARIS is spread over 19 units, 3 to a letter gap
// and 7 to a word gap. For 15 and 25 wpm, `ta` is (1500 - 558) / 375 = 2.512 s; with the 31 ×
// 0.048 = 1.488 s of the letters, a word takes 4 s, which is 15 words a minute.
Pace FarnsworthFormula(double s, double c) {
    const double ta = (60 * c - 37.2 * s) / (s * c);
    return {1.2 / c, 3 * ta / 19, 7 * ta / 19};
}

// The tones of `words` (letters of `codes`, one word gap between words), in seconds.
struct Span {
    double start;
    double end;
};
// Keeps the times in seconds and does not round them, so no error builds up over the text; the
// callers turn them into frames. The list ends with the last tone, and callers that need the
// length add the letter gap after it.
std::vector<Span> PacedTones(const std::vector<std::vector<const char*>>& words, const Pace& pace) {
    std::vector<Span> tones;
    double t = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        for (size_t l = 0; l < words[w].size(); ++l) {
            // Nothing comes before the very first letter. The first letter of a later word gets
            // the word gap instead of the letter gap, not both.
            if (w > 0 || l > 0)
                t += l == 0 ? pace.wordGap : pace.letterGap;
            for (const char* element = words[w][l]; *element; ++element) {
                if (element != words[w][l])
                    t += pace.dot;
                // A dash lasts three dots.
                const double length = (*element == '.' ? 1 : 3) * pace.dot;
                tones.push_back({t, t + length});
                t += length;
            }
        }
    }
    return tones;
}

// The stretches of sound between silences of at least a millisecond of exact zeros: the
// first sample that sounds and the one after the last.
struct Sounding {
    long long first;
    long long end;
};
// Works on decoded WAV files, whose silences are exact zeros; the coding noise of a lossy file
// would fill them. One millisecond is 48 samples at 48000 Hz, 44 at 44100 (the division drops the
// rest) and 8 at 8000. Shorter runs of zeros, as where the wave passes through zero, stay part of
// the tone.
std::vector<Sounding> SoundingsOf(const Decoded& sound) {
    std::vector<Sounding> soundings;
    const long long silence = sound.rate / 1000;
    const auto size = static_cast<long long>(sound.samples.size());
    for (long long i = 0; i < size; ++i) {
        if (sound.samples[static_cast<size_t>(i)] == 0.0f)
            continue;
        // `end` is the index after the last sample that sounded, so the difference is the number
        // of zeros in between. At 8000 Hz, a sample at 100 followed by one at 105 has four zeros
        // between and stays in the same stretch; one at 109 has eight and starts a new one.
        if (soundings.empty() || i - soundings.back().end >= silence)
            soundings.push_back({i, i + 1});
        // Moves the end along with each sample that sounds, so the stretch closes at the last of
        // them without a further step after the loop.
        soundings.back().end = i + 1;
    }
    return soundings;
}

struct PaceCase {
    const char* name;
    // Has to describe the same speed as `pace`: the options go to the program and `pace` comes
    // from the formulas in this file, so the two are worked out independently of each other.
    QStringList options;
    int rate;
    Pace pace;
};

class PaceTest : public ExportTest, public testing::WithParamInterface<PaceCase> {};

// Runs with a store at 20 wpm and gives the speed on the command line, which has to win: at --wpm
// 13 a dot is about 92 ms and not the stored 60. The text has two words so that the word gap is
// measured as well.
TEST_P(PaceTest, EveryElementAndGapIsWithinOneSampleOfTheFormula) {
    const PaceCase& c = GetParam();
    StoreTwentyWpm();
    // Kept to compare after the run: a speed from the command line holds for that one export and
    // must not be written back.
    const QByteArray store = Bytes(Path("Settings.dat"));
    WriteFile("paris.txt", "PARIS PARIS");
    const Result result =
        Run(QStringList{"--export", "paris.wav", "--rate", QString::number(c.rate), "paris.txt"} +
            c.options);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(Bytes(Path("Settings.dat")), store) << "the window's settings are untouched";
    const Decoded sound = Decode(Path("paris.wav"));
    ASSERT_EQ(sound.rate, c.rate);

    const std::vector<const char*> paris = {".--.", ".-", ".-.", "..", "..."};
    const std::vector<Span> tones = PacedTones({paris, paris}, c.pace);
    EXPECT_NEAR(static_cast<double>(sound.samples.size()),
                (tones.back().end + c.pace.letterGap) * c.rate, 1.0)
        << "the file ends with the letter gap after the last letter";
    // Every element starts on a frame, and stops on one with a short fade after it whose
    // last audible sample moves by a sample with the tone's phase: each edge, counted from
    // the first element's, is within one sample of the formula, and the end within two.
    const std::vector<Sounding> soundings = SoundingsOf(sound);
    // 28 elements, 14 in each PARIS. The loop below relies on equal counts for its index.
    ASSERT_EQ(soundings.size(), tones.size());
    for (size_t i = 1; i < tones.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(soundings[i].first - soundings[0].first),
                    (tones[i].start - tones[0].start) * c.rate, 1.0)
            << "start of element " << i;
        EXPECT_NEAR(static_cast<double>(soundings[i].end - soundings[0].end),
                    (tones[i].end - tones[0].end) * c.rate, 2.0)
            << "end of element " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, PaceTest,
    testing::Values(PaceCase{"Wpm20At48000", {"--wpm", "20"}, 48000, WpmFormula(20)},
                    PaceCase{"Wpm13At48000", {"--wpm", "13"}, 48000, WpmFormula(13)},
                    PaceCase{"Wpm13At44100", {"--wpm", "13"}, 44100, WpmFormula(13)},
                    PaceCase{"Wpm37At44100", {"--wpm", "37"}, 44100, WpmFormula(37)},
                    PaceCase{"Farnsworth15Of25At48000",
                             {"--wpm", "25", "--farnsworth", "15"},
                             48000,
                             FarnsworthFormula(15, 25)},
                    PaceCase{"Farnsworth5Of18At44100",
                             {"--wpm", "18", "--farnsworth", "5"},
                             44100,
                             FarnsworthFormula(5, 18)}),
    [](const auto& row) { return std::string(row.param.name); });

// Calls PacedKeying directly instead of running the program. Without a sound to measure there is
// no uncertainty of an edge, so the frames are compared exactly where the test above allows one or
// two.
TEST_P(PaceTest, PlacesEveryEdgeOnTheNearestFrame) {
    const PaceCase& c = GetParam();
    const std::vector<const char*> paris = {".--.", ".-", ".-.", "..", "..."};
    const std::vector<Span> expected = PacedTones({paris, paris}, c.pace);
    PacedKeying keying({c.pace.dot, c.pace.letterGap, c.pace.wordGap}, c.rate);
    std::vector<std::pair<std::int64_t, std::int64_t>> keyed;
    // A space, a line break of two characters and another space stand between the words, yet just
    // one word gap is expected. White space in a row must not add up at a pace.
    for (char32_t letter : std::u32string_view(U"PARIS \r\n PARIS"))
        keying.Key(letter,
                   [&](std::int64_t start, std::int64_t end) { keyed.emplace_back(start, end); });
    ASSERT_EQ(keyed.size(), expected.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        // The moment itself is rounded, counted from the start, and not the length of each step.
        // At 13 wpm and 44100 Hz a dot is 4070.77 frames; the first dash ends after five dots at
        // 20353.85, which gives frame 20354, while five dots rounded to 4071 each would give
        // 20355.
        EXPECT_EQ(keyed[i].first, std::llround(expected[i].start * c.rate)) << "element " << i;
        EXPECT_EQ(keyed[i].second, std::llround(expected[i].end * c.rate)) << "element " << i;
    }
    // The end includes the letter gap after the last letter, although no letter follows that would
    // bring it about.
    EXPECT_EQ(keying.EndFrame(), std::llround((expected.back().end + c.pace.letterGap) * c.rate));
}

class LongTextPaceTest : public ExportTest, public testing::WithParamInterface<PaceCase> {};

// Shows that rounding does not add up. At 37 wpm and 8000 Hz a dot is 259.46 frames; dropping the
// fraction at each of the 40000 dots of tone would lose more than 18000 frames, where a single one
// is allowed.
TEST_P(LongTextPaceTest, TenThousandWordsAreWithinOneSampleOfTheNominalLength) {
    const PaceCase& c = GetParam();
    // "ET" ten thousand times: four dots (with the gap inside the letter E is none) of
    // tone and element gap, one letter gap inside each word, a word gap between words
    // and the letter gap after the last.
    constexpr long long Words = 10000;
    QByteArray text;
    // The last word goes without a space, so the text ends with a letter and its letter gap.
    for (long long i = 0; i < Words; ++i)
        text += i + 1 < Words ? "ET " : "ET";
    WriteFile("long.txt", text);
    const Result result = Run(QStringList{"--export", "long.wav", "--quiet", "--rate",
                                          QString::number(c.rate), "long.txt"} +
                              c.options);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // The header gives the number of frames. Decoding would read some 36 million samples in the
    // case at 37 wpm, none of which this test looks at.
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(Path("long.wav")).constData(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    // Each "ET" has a dot and a dash, 1 + 3 = 4 dots of tone. The letter gaps are 10000 inside the
    // words and one at the end, 10001 together, and 9999 word gaps lie between the words.
    const double nominal = 4.0 * Words * c.pace.dot + (Words + 1.0) * c.pace.letterGap +
                           (Words - 1.0) * c.pace.wordGap;
    EXPECT_NEAR(static_cast<double>(info.frames), nominal * c.rate, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, LongTextPaceTest,
    testing::Values(PaceCase{"Wpm37At8000", {"--wpm", "37"}, 8000, WpmFormula(37)},
                    PaceCase{"Farnsworth13Of23At11025",
                             {"--wpm", "23", "--farnsworth", "13"},
                             11025,
                             FarnsworthFormula(13, 23)}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Parts ------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    int rate;
    QStringList speed; // given to both exports, the whole and the split one
    QStringList options;
    // The exact number of files expected: each number from 1 up to this one has to hold sound, and
    // the file with the next number must not exist.
    int parts;
    // Split by time: each part after the first starts with a word, at or after so many
    // minutes more.
    double minutes;
};

class SplitTest : public ExportTest, public testing::WithParamInterface<SplitCase> {};

// Exports the same text twice, whole and split, and puts the parts together again. The joined
// samples must equal the whole one for one, so a cut may neither lose nor add a frame, nor start a
// tone differently from how the uncut run has it.
TEST_P(SplitTest, PartsAddUpToTheWhole) {
    const SplitCase& c = GetParam();
    QByteArray text;
    for (const char* chapter : {"## One", "## Two", "## Three"}) {
        text += chapter;
        // The last line has the marker in its middle. A split at "##" has to give three parts, so
        // a marker counts at the start of a line and not inside it.
        text += "\nCQ DE SINDREL PARIS\nTHE QUICK BROWN FOX ## JUMPS\n";
    }
    WriteFile("book.txt", text);
    const QStringList common =
        QStringList{"--rate", QString::number(c.rate), "--quiet", "book.txt"} + c.speed;
    ASSERT_EQ(Run(QStringList{"--export", "whole.wav"} + common).status, 0);
    const Result result = Run(QStringList{"--export", "book.wav"} + common + c.options);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("book.wav"))) << "only the parts are written";

    std::vector<float> joined;
    for (int part = 1; part <= c.parts; ++part) {
        // The number is padded with zeros to three digits: part 7 is book-007.wav.
        const QString name = QStringLiteral("book-%1.wav").arg(part, 3, 10, QLatin1Char('0'));
        const Decoded sound = Decode(Path(name));
        ASSERT_FALSE(sound.samples.empty()) << name.toStdString();
        // `joined` holds the parts before this one, so its size is the frame at which this part
        // starts in the whole. With 0.2 minutes at 8000 Hz, part 3 may not start before frame 2 ×
        // 0.2 × 60 × 8000 = 192000. A value of 0 in the table turns the check off.
        if (part > 1 && c.minutes > 0) {
            EXPECT_GE(static_cast<double>(joined.size()), (part - 1) * c.minutes * 60 * c.rate)
                << name.toStdString();
            // Frame 0 or frame 1, as the first sample of a tone may itself be zero.
            EXPECT_LE(SoundingsOf(sound).front().first, 1)
                << name.toStdString() << " starts with the first element of a word";
        }
        joined.insert(joined.end(), sound.samples.begin(), sound.samples.end());
    }
    EXPECT_FALSE(QFile::exists(
        Path(QStringLiteral("book-%1.wav").arg(c.parts + 1, 3, 10, QLatin1Char('0')))));
    EXPECT_TRUE(joined == Decode(Path("whole.wav")).samples) << "the parts add up to the whole";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SplitTest,
    testing::Values(
        SplitCase{"AtMarkerLines", 8000, {"--wpm", "30"}, {"--split-at", "##"}, 3, 0},
        SplitCase{"AtMarkerLinesAtTheWindowsSpeed", 8000, {}, {"--split-at", "##"}, 3, 0},
        SplitCase{"EveryTwelveSeconds", 8000, {"--wpm", "30"}, {"--split-minutes", "0.2"}, 5, 0.2},
        SplitCase{"OneMinuteIsOnePart", 8000, {"--wpm", "30"}, {"--split-minutes", "1"}, 1, 1},
        // Many parts, each rendered from where it starts, some from a tone whose time
        // falls halfway between two frames (the words "##" key nothing, so a part may
        // start silent: the time rule is left unchecked here). Two cuts would leave a
        // part of "##" alone, which goes on into the next.
        SplitCase{"EveryTwoSecondsAtTheWindowsSpeedAt11025Hz",
                  11025,
                  {},
                  {"--split-minutes", "0.03"},
                  30,
                  0},
        SplitCase{"EveryTwoSecondsAt44100Hz",
                  44100,
                  {"--wpm", "23", "--farnsworth", "11"},
                  {"--split-minutes", "0.03"},
                  30,
                  0}),
    [](const auto& row) { return std::string(row.param.name); });

// Each part carries its number with the total, and a title as a player shows it: a
// chapter its heading, a part cut by time the whole's title and its number.
TEST_F(ExportTest, EveryKindOfPartCarriesItsTrackNumberAndTitle) {
    // At "#" the text falls into three parts; the first has no heading and takes the title given
    // on the command line. By time, the limit is 0.002 minutes or 0.12 s, and at 20 wpm the
    // shortest words, T and I, last 0.18 s. So each keyed word is past the limit by its end and
    // the next one starts a part: EE, T, EE and I.
    WriteFile("text.txt", "EE\n# T\nEE\n# I");
    struct Case {
        QStringList split;
        std::vector<QByteArray> titles;
    };
    const std::vector<Case> cases = {
        {{"--split-at", "#"}, {"Lesson", "# T", "# I"}},
        // A part at each keyed word: the words "#" key nothing and go on into the next.
        {{"--split-minutes", "0.002"},
         {"Lesson, part 1", "Lesson, part 2", "Lesson, part 3", "Lesson, part 4"}},
    };
    for (const Case& c : cases) {
        for (const char* extension : {"wav", "flac", "ogg", "opus", "mp3"}) {
            // The files of the run before have to go. One of them could otherwise stand in for a
            // part that this run did not write, or be counted as a part too many.
            for (const QString& old : QDir(folder.path()).entryList({"part-*"}))
                QFile::remove(Path(old));
            const Result result =
                Run(QStringList{"--export", QStringLiteral("part.%1").arg(extension), "--title",
                                "Lesson", "--wpm", "20", "text.txt"} +
                    c.split);
            ASSERT_EQ(result.status, 0) << extension << ": " << result.err.toStdString();
            // Ogg Vorbis keeps the total in a field of its own, TRACKTOTAL.
            const bool ownTotal = QByteArray(extension) == "ogg";
            const auto parts = static_cast<int>(c.titles.size());
            for (int part = 1; part <= parts; ++part) {
                // The two zeros are fixed in the name, which fits as long as a case has fewer than
                // ten parts.
                const QString name = QStringLiteral("part-00%1.%2").arg(part).arg(extension);
                SCOPED_TRACE(name.toStdString() + " " + c.split.join(' ').toStdString());
                SF_INFO info{};
                SNDFILE* file = sf_open(QFile::encodeName(Path(name)).constData(), SFM_READ, &info);
                ASSERT_NE(file, nullptr);
                // Part 2 of 3 reads "2/3", and just "2" in an Ogg Vorbis file. EXPECT_STREQ
                // accepts the null pointer that sf_get_string returns for a tag that is not there
                // and reports it as a mismatch.
                EXPECT_STREQ(sf_get_string(file, SF_STR_TRACKNUMBER),
                             (QByteArray::number(part) +
                              (ownTotal ? QByteArray() : "/" + QByteArray::number(parts)))
                                 .constData());
                EXPECT_STREQ(sf_get_string(file, SF_STR_TITLE), c.titles[part - 1].constData());
                sf_close(file);
            }
            EXPECT_FALSE(
                QFile::exists(Path(QStringLiteral("part-00%1.%2").arg(parts + 1).arg(extension))));
        }
    }
}

// ---- Captions ---------------------------------------------------------------------

struct Caption {
    double from; // ms
    double to;   // ms
    QString text;
};

// The cues of a WebVTT file.
std::vector<Caption> ReadVtt(const QByteArray& vtt) {
    static const QRegularExpression cue(
        R"((\d\d):(\d\d):(\d\d)\.(\d\d\d) --> (\d\d):(\d\d):(\d\d)\.(\d\d\d)\n([^\n]*)\n)");
    std::vector<Caption> captions;
    // `at` is the first of four groups: hours, minutes, seconds and thousandths. 00:01:02.345
    // becomes ((0 × 60 + 1) × 60 + 2) × 1000 + 345 = 62345 ms. The start of a cue is in the groups
    // from 1, its end in those from 5.
    const auto ms = [](const QRegularExpressionMatch& m, int at) {
        return ((m.captured(at).toInt() * 60 + m.captured(at + 1).toInt()) * 60 +
                m.captured(at + 2).toInt()) *
                   1000.0 +
               m.captured(at + 3).toInt();
    };
    for (const QRegularExpressionMatch& m : cue.globalMatch(QString::fromUtf8(vtt)))
        captions.push_back({ms(m, 1), ms(m, 5), m.captured(9)});
    return captions;
}

// The lines of an LRC file: a time in ms and the text shown from then on.
std::vector<std::pair<double, QString>> ReadLrc(const QByteArray& lrc) {
    // The multiline option lets ^ and $ match at each line. Without it they would stand for the
    // start and the end of the whole file.
    static const QRegularExpression line(R"(^\[(\d+):(\d\d)\.(\d\d\d)\](.*)$)",
                                         QRegularExpression::MultilineOption);
    std::vector<std::pair<double, QString>> lines;
    for (const QRegularExpressionMatch& m : line.globalMatch(QString::fromUtf8(lrc)))
        lines.emplace_back((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 1000.0 +
                               m.captured(3).toInt(),
                           m.captured(4));
    return lines;
}

struct CaptionCase {
    const char* name;
    QStringList options;
    QStringList parts; // the sound files written, without their extension
};

class CaptionTest : public ExportTest, public testing::WithParamInterface<CaptionCase> {};

// Measures in the decoded sound where each word starts and ends and compares both caption files
// with that, to within a millisecond. The count of elements leads from one word to the next: PARIS
// takes 14, so the second word starts at element 14.
TEST_P(CaptionTest, CueTimesAreTheWordOnsetsInTheAudio) {
    const CaptionCase& c = GetParam();
    StoreTwentyWpm();
    WriteFile("text.txt", "PARIS <CQ> E\n# Two\nTEST 5NN\n");
    const Result result =
        Run(QStringList{"--export", "lesson.wav", "--captions", "text.txt"} + c.options);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    QStringList words;
    for (const QString& part : c.parts) {
        const Decoded sound = Decode(Path(part + ".wav"));
        const std::vector<Caption> cues = ReadVtt(Bytes(Path(part + ".vtt")));
        const auto lrc = ReadLrc(Bytes(Path(part + ".lrc")));
        EXPECT_TRUE(Bytes(Path(part + ".vtt")).startsWith("WEBVTT\n")) << part.toStdString();
        // An element starts at its first sample that sounds; the finder places its rise
        // and fall where the short ramps at start and stop pass half the amplitude, the
        // same way after both, so the stop is its fall less the rise's lag.
        const std::vector<Sounding> soundings = SoundingsOf(sound);
        const ToneEdges edges = FindToneEdges(sound.samples, sound.rate, 700);
        ASSERT_EQ(soundings.size(), edges.falls.size()) << part.toStdString();
        ASSERT_FALSE(soundings.empty());
        // How far the finder's rise lies behind the first sample that sounds, measured once on the
        // first element and then used for the ends of the words.
        const double lag = edges.rises[0] - static_cast<double>(soundings[0].first);
        // Two LRC lines belong to each cue, one that shows the word and one that clears it, which
        // is why the checks below use 2 * i and 2 * i + 1.
        ASSERT_EQ(lrc.size(), 2 * cues.size()) << part.toStdString();
        // Starts again at 0 for each part: the times in a part's captions count from the start of
        // that part's own sound file.
        size_t element = 0;
        for (size_t i = 0; i < cues.size(); ++i) {
            const Caption& cue = cues[i];
            // WebVTT needs < and > escaped, LRC does not. The escapes are undone here, so that the
            // same text serves for counting the elements and for the comparison with the LRC line.
            const QString text = QString(cue.text).replace("&lt;", "<").replace("&gt;", ">");
            words << text;
            size_t elements = 0;
            for (char32_t letter : text.toUcs4())
                elements += MorseCodeOf(letter).size();
            // Asserted before the index is used, since a wrong word in a cue could ask for more
            // elements than the sound has.
            ASSERT_LE(element + elements, soundings.size()) << text.toStdString();
            const double onset =
                static_cast<double>(soundings[element].first) * 1000.0 / sound.rate;
            const double end = (edges.falls[element + elements - 1] - lag) * 1000.0 / sound.rate;
            EXPECT_NEAR(cue.from, onset, 1.0) << text.toStdString();
            EXPECT_NEAR(cue.to, end, 1.0) << text.toStdString();
            // Compared exactly, as both files give whole milliseconds: the two formats have to
            // round a moment to the same value.
            EXPECT_EQ(lrc[2 * i].first, cue.from);
            EXPECT_EQ(lrc[2 * i].second, text);
            EXPECT_EQ(lrc[2 * i + 1].first, cue.to);
            EXPECT_EQ(lrc[2 * i + 1].second, "") << "the word is cleared at its end";
            element += elements;
        }
        // Catches sound that no cue covers, for instance after a missing last cue, which the loop
        // over the cues would not notice.
        EXPECT_EQ(element, soundings.size()) << "every element is in a word";
    }
    // The words of all parts in order. The "#" is missing from them because it keys nothing, while
    // <CQ> keeps its brackets.
    EXPECT_EQ(words.join(' '), "PARIS <CQ> E Two TEST 5NN");
}

INSTANTIATE_TEST_SUITE_P(
    Exports, CaptionTest,
    testing::Values(CaptionCase{"AtTheWindowsSpeed", {}, {"lesson"}},
                    CaptionCase{"AtAPace", {"--wpm", "13", "--rate", "44100"}, {"lesson"}},
                    CaptionCase{"PerPart", {"--split-at", "#"}, {"lesson-001", "lesson-002"}}),
    [](const auto& row) { return std::string(row.param.name); });

struct KindCase {
    const char* extension;
    int rate;
    // The rows all have 0: the decoded length must match to the frame. That can be asked because
    // 2760 ms are a whole number of frames at each rate in the table, for example 60858 at 22050
    // Hz.
    double lengthTolerance; // frames an encoder may add or drop
};

class OutputKindTest : public ExportTest, public testing::WithParamInterface<KindCase> {};

// Gives the output name in capitals, as in PARIS.OGG, so the kind has to be recognised whatever
// the case of its extension.
TEST_P(OutputKindTest, DecodesBackToTheRunsLengthAndTheTonesPitch) {
    const KindCase& c = GetParam();
    StoreTwentyWpm();
    WriteFile("paris.txt", "PARIS");
    const QString name = QStringLiteral("paris.") + c.extension;
    const Result result = Run(
        {"--export", name.toUpper(), "--rate", QString::number(c.rate), "--quiet", "paris.txt"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    const Decoded sound = Decode(Path(name.toUpper()));
    ASSERT_EQ(sound.channels, 1);
    ASSERT_EQ(sound.rate, c.rate);
    EXPECT_NEAR(static_cast<double>(sound.samples.size()), ParisMs() * c.rate / 1000.0,
                c.lengthTolerance);
    // The first dash of P: 180 ms, measured well inside it.
    const double dashStart = ParisTones()[1].start * c.rate / 1000.0;
    const double dashEnd = ParisTones()[1].end * c.rate / 1000.0;
    // 30 ms are left out at each end, where the coding of a lossy kind may smear the ramps. 120 ms
    // remain, 84 periods at 700 Hz, and a miscounted crossing moves the result by about 4 Hz,
    // within the 15 allowed.
    const double edge = 0.03 * c.rate;
    EXPECT_NEAR(PitchBetween(sound, dashStart + edge, dashEnd - edge), 700, 15);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputKindTest,
                         testing::Values(KindCase{"wav", 48000, 0}, KindCase{"flac", 44100, 0},
                                         KindCase{"ogg", 22050, 0}, KindCase{"opus", 48000, 0},
                                         KindCase{"mp3", 44100, 0}),
                         [](const auto& row) { return std::string(row.param.extension); });

struct LossyTimingCase {
    const char* name;
    const char* extension;
    int rate;
    int repeats; // of the text, about six seconds: a minute's sound is cut into stretches
    enum {
        Wpm25,
        ShortGaps, // no silence of 120 ms between its words: nowhere to cut
        LongGaps,  // silences of seconds, wider than an Ogg stretch goes past its cut
    } pace;
    int lead; // repeats before those, their words 400 ms apart: places to cut
};

class LossyTimingTest : public ExportTest, public testing::WithParamInterface<LossyTimingCase> {};

// An MP3's encoder delay and padding, recorded in the LAME tag, are taken off again by a
// decoder that reads it (libsndfile through mpg123), and an Ogg Vorbis stream's granule
// positions give its length: each decodes to the WAV's length to the sample, with every
// edge where the WAV has it within a millisecond, the step of the captions, also where
// the sound was cut into stretches for encoders of their own, and where it had nowhere
// to be cut and went on through one encoder. Coding moves an MP3's edge by up to
// 0.47 ms (44100 Hz; 0.29 ms at 48000 Hz, 0.08 ms at 22050 Hz).
TEST_P(LossyTimingTest, DecodesToTheWavsLengthAndEdges) {
    const LossyTimingCase& c = GetParam();
    QByteArray text;
    // Each space becomes 80 of them. With the stored space pause of 5 ms used in these rows, that
    // makes 80 × 5 = 400 ms between the words, wide enough for a cut.
    for (int i = 0; i < c.lead; ++i)
        text += QByteArray("PARIS CQ 5NN TEST ").replace(" ", QByteArray(80, ' '));
    for (int i = 0; i < c.repeats; ++i)
        text += "PARIS CQ 5NN TEST ";
    WriteFile("text.txt", text);
    QStringList pace = {"--wpm", "25"};
    // With 3 and 25 wpm the Farnsworth formula gives letter gaps of about 2.9 s and word gaps of
    // about 6.8 s.
    if (c.pace == LossyTimingCase::LongGaps)
        pace = {"--wpm", "25", "--farnsworth", "3"};
    if (c.pace == LossyTimingCase::ShortGaps) {
        // Dots of 60 ms, every silence 45 ms or less, each space 5 ms: under the five
        // 1152-sample frames of silence an MP3's cut needs at 48000 Hz, the five of 576 at
        // 24000 Hz and the three of 576 at 8000 Hz.
        StoredSettings settings = StoredSettings::Defaults();
        settings[Setting::SpeedPreset] = 5;
        settings[Setting::DotLength] = 60;
        settings[Setting::DashLength] = 180;
        // For comparison, five frames of 1152 samples at 48000 Hz last 120 ms, and three of 576 at
        // 8000 Hz last 216 ms. Raising a pause here towards those lengths would make a place to
        // cut, and the cases without silence would no longer test what they are named for.
        settings[Setting::DotDashPause] = 40;
        settings[Setting::LetterPause] = 20;
        settings[Setting::SpacePause] = 5;
        WriteFile("Settings.dat", QByteArray::fromStdString(FormatSettingsStore(settings)));
        // No --wpm may be given here: it would replace the stored durations, and the short gaps
        // would be gone.
        pace.clear();
    }
    const QString lossy = QStringLiteral("timing.") + c.extension;
    for (const QString& name : {QStringLiteral("timing.wav"), lossy})
        ASSERT_EQ(Run(QStringList{"--export", name, "--rate", QString::number(c.rate), "--quiet",
                                  "text.txt"} +
                      pace)
                      .status,
                  0)
            << name.toStdString();
    const Decoded wav = Decode(Path("timing.wav"));
    const Decoded coded = Decode(Path(lossy));
    ASSERT_EQ(coded.rate, c.rate);
    // The exact length, so neither the encoder's delay and padding nor a join between two
    // stretches may leave a frame too many or too few.
    EXPECT_EQ(coded.samples.size(), wav.samples.size());
    const ToneEdges wavEdges = FindToneEdges(wav.samples, c.rate, 700);
    const ToneEdges codedEdges = FindToneEdges(coded.samples, c.rate, 700);
    ASSERT_EQ(codedEdges.rises.size(), wavEdges.rises.size());
    ASSERT_EQ(codedEdges.falls.size(), wavEdges.falls.size());
    // Without an edge the loop would not run, `worst` would stay 0 and the last check would pass
    // on silence.
    ASSERT_FALSE(wavEdges.rises.empty());
    double worst = 0;
    for (size_t i = 0; i < wavEdges.rises.size(); ++i) {
        worst = std::max(worst, std::abs(codedEdges.rises[i] - wavEdges.rises[i]));
        worst = std::max(worst, std::abs(codedEdges.falls[i] - wavEdges.falls[i]));
    }
    // One millisecond in frames: 48 at 48000 Hz, 8 at 8000 Hz.
    EXPECT_LE(worst, c.rate / 1000.0) << "the edge that moved most, in frames";
}

// One repeat stays below the length at which the sound is cut, 12 repeats go past it with silences
// to cut in, and 30 repeats with short gaps go past it without any. The rates pick different frame
// sizes for MP3 and a range of rates for Ogg.
INSTANTIATE_TEST_SUITE_P(
    Exports, LossyTimingTest,
    testing::Values(
        LossyTimingCase{"Mp3At48000Hz", "mp3", 48000, 1, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"Mp3At44100Hz", "mp3", 44100, 1, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"Mp3At22050Hz", "mp3", 22050, 1, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"Mp3At8000Hz", "mp3", 8000, 1, LossyTimingCase::Wpm25, 0},
        // MPEG-1, -2 and -2.5, whose frames hold 1152, 576 and 576 samples.
        LossyTimingCase{"Mp3InStretchesAt48000Hz", "mp3", 48000, 12, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"Mp3InStretchesAt22050Hz", "mp3", 22050, 12, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"Mp3InStretchesAt8000Hz", "mp3", 8000, 12, LossyTimingCase::Wpm25, 0},
        // Past the three stretches' length that waits for a cut: from the
        // start, or after stretches cut in the lead.
        LossyTimingCase{"Mp3WithoutSilenceAt48000Hz", "mp3", 48000, 30, LossyTimingCase::ShortGaps,
                        0},
        LossyTimingCase{"Mp3WithoutSilenceAt24000Hz", "mp3", 24000, 30, LossyTimingCase::ShortGaps,
                        0},
        LossyTimingCase{"Mp3WithoutSilenceAt8000Hz", "mp3", 8000, 30, LossyTimingCase::ShortGaps,
                        0},
        LossyTimingCase{"Mp3CutThenWithoutSilenceAt48000Hz", "mp3", 48000, 30,
                        LossyTimingCase::ShortGaps, 8},
        LossyTimingCase{"Mp3CutThenWithoutSilenceAt8000Hz", "mp3", 8000, 30,
                        LossyTimingCase::ShortGaps, 8},
        LossyTimingCase{"OggAt48000Hz", "ogg", 48000, 1, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"OggInStretchesAt48000Hz", "ogg", 48000, 12, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"OggInStretchesAt44100Hz", "ogg", 44100, 12, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"OggInStretchesAt32000Hz", "ogg", 32000, 12, LossyTimingCase::Wpm25, 0},
        // Stretches that end in silence that outlasts the overlap.
        LossyTimingCase{"OggAcrossLongSilencesAt48000Hz", "ogg", 48000, 2,
                        LossyTimingCase::LongGaps, 0},
        LossyTimingCase{"OggInStretchesAt22050Hz", "ogg", 22050, 12, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"OggInStretchesAt16000Hz", "ogg", 16000, 12, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"OggInStretchesAt8000Hz", "ogg", 8000, 12, LossyTimingCase::Wpm25, 0},
        LossyTimingCase{"OggWithoutSilenceAt48000Hz", "ogg", 48000, 30, LossyTimingCase::ShortGaps,
                        0},
        LossyTimingCase{"OggCutThenWithoutSilenceAt48000Hz", "ogg", 48000, 30,
                        LossyTimingCase::ShortGaps, 8},
        LossyTimingCase{"OggCutThenWithoutSilenceAt32000Hz", "ogg", 32000, 30,
                        LossyTimingCase::ShortGaps, 8},
        LossyTimingCase{"OggWithoutSilenceAt44100Hz", "ogg", 44100, 30, LossyTimingCase::ShortGaps,
                        0},
        LossyTimingCase{"OggWithoutSilenceAt22050Hz", "ogg", 22050, 30, LossyTimingCase::ShortGaps,
                        0},
        LossyTimingCase{"OggWithoutSilenceAt8000Hz", "ogg", 8000, 30, LossyTimingCase::ShortGaps,
                        0}),
    [](const auto& row) { return std::string(row.param.name); });

// Reads the header byte by byte, since a decoder would accept other format tags as well and not
// show the difference.
TEST_F(ExportTest, AWavFileBelow4GiBHasThePcmFormatTag) {
    WriteFile("paris.txt", "PARIS");
    ASSERT_EQ(Run({"--export", "paris.wav", "paris.txt"}).status, 0);
    const QByteArray bytes = Bytes(Path("paris.wav"));
    // 44 bytes are the plain header: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the
    // head of the data chunk. More than that means there is sound, and the fixed offsets below lie
    // inside the file.
    ASSERT_GT(bytes.size(), 44);
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    // Numbers in a RIFF file have their lowest byte first, so 16 is 10 00 00 00. The length is
    // given to QByteArray because a C string would end at the first zero byte.
    EXPECT_EQ(bytes.mid(16, 4), QByteArray("\x10\0\0\0", 4)) << "a 16-byte format chunk";
    EXPECT_EQ(bytes.mid(20, 2), QByteArray("\x01\0", 2)) << "WAVE_FORMAT_PCM";
}

// The sizes have to grow strictly from 0 to 5 to 10 for each lossy kind, which shows that
// --quality reaches all three encoders. Each file is decoded as well, so a larger file that is
// broken does not pass.
TEST_F(ExportTest, AHigherQualityMakesALargerLossyFile) {
    WriteFile("text.txt", "CQ CQ DE SINDREL THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 599 TU");
    for (const char* extension : {"ogg", "opus", "mp3"}) {
        qint64 previous = 0;
        for (const char* quality : {"0", "5", "10"}) {
            const QString name = QStringLiteral("q%1.%2").arg(quality, extension);
            const Result result = Run({"--export", name, "--quality", quality, "text.txt"});
            ASSERT_EQ(result.status, 0) << name.toStdString() << ": " << result.err.toStdString();
            EXPECT_GT(Decode(Path(name)).samples.size(), 0u) << name.toStdString();
            const qint64 size = QFileInfo(Path(name)).size();
            EXPECT_GT(size, previous) << name.toStdString();
            previous = size;
        }
    }
}

struct DefaultQualityCase {
    const char* name;
    const char* extension;
    int rate;
};

class DefaultQualityTest : public ExportTest,
                           public testing::WithParamInterface<DefaultQualityCase> {};

// Without --quality a lossy kind is written at --quality 0, its smallest clean setting at
// the rate. An Ogg stream's serial number differs from file to file, so the files are
// compared by their size and decoded sound rather than byte for byte.
TEST_P(DefaultQualityTest, IsTheLowestQualityUnlessAskedOtherwise) {
    const DefaultQualityCase& c = GetParam();
    WriteFile("text.txt", "CQ CQ DE SINDREL THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 599 TU");
    const QString rate = QString::number(c.rate);
    const auto name = [&c](const char* base) {
        return QStringLiteral("%1.%2").arg(base, c.extension);
    };
    for (const QStringList& quality :
         {QStringList{}, QStringList{"--quality", "0"}, QStringList{"--quality", "5"}}) {
        const QString out = name(quality.isEmpty() ? "default" : quality[1] == "0" ? "q0" : "q5");
        ASSERT_EQ(Run(QStringList{"--export", out, "--rate", rate, "--quiet", "text.txt"} + quality)
                      .status,
                  0)
            << out.toStdString();
    }
    const Decoded byDefault = Decode(Path(name("default")));
    ASSERT_FALSE(byDefault.samples.empty());
    EXPECT_EQ(byDefault.samples, Decode(Path(name("q0"))).samples);
    EXPECT_EQ(QFileInfo(Path(name("default"))).size(), QFileInfo(Path(name("q0"))).size());
    // The counterpart to the equality above: if the option had no effect, the three files would be
    // alike and the earlier checks would pass all the same.
    EXPECT_LT(QFileInfo(Path(name("default"))).size(), QFileInfo(Path(name("q5"))).size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DefaultQualityTest,
                         testing::Values(DefaultQualityCase{"Mp3At48000Hz", "mp3", 48000},
                                         DefaultQualityCase{"Mp3At22050Hz", "mp3", 22050},
                                         DefaultQualityCase{"OggAt48000Hz", "ogg", 48000},
                                         DefaultQualityCase{"OggAt44100Hz", "ogg", 44100},
                                         DefaultQualityCase{"OggAt22050Hz", "ogg", 22050},
                                         DefaultQualityCase{"OggAt8000Hz", "ogg", 8000}),
                         [](const auto& row) { return std::string(row.param.name); });

// Calls SoundFileFormat with frame counts alone, so files of several gigabytes need not be
// written. A mono frame of 16 bits takes 2 bytes, and the size field of a RIFF file holds at most
// 0xFFFFFFFF; the limit tested lies 1024 bytes below that. That is 2147483135 frames as WAV, and
// one more makes it RF64. Six hours at 192000 Hz are about 8.3 billion bytes.
TEST(SoundFileFormatTest, AWavBecomesRf64OnlyPast4GiB) {
    const OutputFormat wav = *OutputFormatOf("out.wav");
    struct Case {
        const char* name;
        long long frames;
        int type;
    };
    for (const Case& c : {Case{"OneHour", 48000LL * 3600, SF_FORMAT_WAV},
                          Case{"JustBelow", (0xFFFFFFFFLL - 1024) / 2, SF_FORMAT_WAV},
                          Case{"JustAbove", (0xFFFFFFFFLL - 1024) / 2 + 1, SF_FORMAT_RF64},
                          Case{"SixHoursAt192kHz", 192000LL * 3600 * 6, SF_FORMAT_RF64}}) {
        const int format = SoundFileFormat(wav, c.frames);
        // libsndfile keeps the container and the coding of the samples in different bits of one
        // number. The masks take them apart, so the test shows that the container changes and the
        // 16-bit samples stay.
        EXPECT_EQ(format & SF_FORMAT_TYPEMASK, c.type) << c.name;
        EXPECT_EQ(format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16) << c.name;
    }
    const OutputFormat flac = *OutputFormatOf("out.flac");
    // The length has no influence on a FLAC file: its format is passed through unchanged.
    EXPECT_EQ(SoundFileFormat(flac, 192000LL * 3600 * 6), flac.soundFileFormat);
}

class TagsTest : public ExportTest, public testing::WithParamInterface<const char*> {};

// A title beyond Latin-1, which an MP3's ID3v2 tag keeps in UTF-16.
const QString LessonTitle =
    QString::fromUtf8("Lesson 1: \u00c9l\u00e8ves, \u0423\u0440\u043e\u043a");

// Writes the three tags and reads them back with libsndfile in each kind of file. The title mixes
// Latin letters with accents and Cyrillic ones, so a writer limited to an 8-bit character set
// would fail here.
TEST_P(TagsTest, TitleArtistAndAlbumReadBack) {
    WriteFile("paris.txt", "PARIS");
    const QString name = QStringLiteral("paris.") + GetParam();
    const Result result = Run({"--export", name, "--title", LessonTitle, "--artist", "Sindrel",
                               "--album", "Morse course", "paris.txt"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(Path(name)).constData(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // sf_get_string returns a null pointer for a missing tag. QString::fromUtf8 makes an empty
    // string of it, so the comparison fails and nothing crashes.
    const auto tag = [&](int type) { return QString::fromUtf8(sf_get_string(file, type)); };
    EXPECT_EQ(tag(SF_STR_TITLE), LessonTitle);
    EXPECT_EQ(tag(SF_STR_ARTIST), "Sindrel");
    EXPECT_EQ(tag(SF_STR_ALBUM), "Morse course");
    sf_close(file);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TagsTest, testing::Values("wav", "flac", "ogg", "opus", "mp3"),
                         [](const auto& row) { return std::string(row.param); });

TEST_F(ExportTest, AnMp3CarriesItsTagsAsId3v2InUtf16Only) {
    WriteFile("paris.txt", "PARIS");
    ASSERT_EQ(Run({"--export", "paris.mp3", "--title", LessonTitle, "paris.txt"}).status, 0);
    const QByteArray bytes = Bytes(Path("paris.mp3"));
    EXPECT_TRUE(bytes.startsWith("ID3")) << "an ID3v2 tag leads the file";
    // FF FE is the mark for UTF-16 with the low byte first. utf16() gives the units in the byte
    // order of the machine, so the bytes agree on a little-endian one. Each unit takes two bytes,
    // hence the size times 2.
    const QByteArray title =
        QByteArray("\xff\xfe", 2) +
        QByteArray(reinterpret_cast<const char*>(LessonTitle.utf16()), LessonTitle.size() * 2);
    EXPECT_TRUE(bytes.contains(title)) << "the title in UTF-16 after its byte order mark";
    // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG". Its title field has room
    // for 30 bytes.
    EXPECT_NE(bytes.right(128).left(3), "TAG") << "no ID3v1 tag, which would cut the title";
}

// The output may depend on the text and the settings and on nothing that changes between runs,
// such as the time or random noise. Ogg is left out, as its stream serial number differs from file
// to file.
TEST_F(ExportTest, TheSameTextGivesTheSameBytes) {
    WriteFile("text.txt", "CQ CQ DE SINDREL 599 TU\nThe quick brown fox.");
    for (const char* name : {"first.wav", "second.wav", "first.flac", "second.flac"})
        ASSERT_EQ(Run({"--export", name, "--quiet", "text.txt"}).status, 0) << name;
    EXPECT_EQ(Bytes(Path("first.wav")), Bytes(Path("second.wav")));
    EXPECT_EQ(Bytes(Path("first.flac")), Bytes(Path("second.flac")));
    // Two files that could not be read would both come back empty and count as equal, so a minimum
    // size makes sure that there was something to compare.
    EXPECT_GT(Bytes(Path("first.wav")).size(), 100000);
}

// `bytes` is the text as the program gets it, `utf8` what it should be understood as. Both are
// exported and the sounds compared.
struct InputCase {
    const char* name;
    QByteArray bytes;
    QByteArray utf8; // the same text in UTF-8 with LF line breaks
};

class StandardInputTest : public ExportTest, public testing::WithParamInterface<InputCase> {};

// Exports the text from a file, through "-" and with no TEXT at all, which reads standard input
// too. The three files must be the same, and the same as the export of the UTF-8 form.
TEST_P(StandardInputTest, GivesWhatTheFileGives) {
    const InputCase& c = GetParam();
    WriteFile("text.txt", c.bytes);
    WriteFile("utf8.txt", c.utf8);
    const Result fromFile = Run({"--export", "file.wav", "text.txt"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err.toStdString();
    EXPECT_TRUE(fromFile.err.isEmpty()) << "no progress when standard error is no terminal";
    ASSERT_EQ(Run({"--export", "utf8.wav", "utf8.txt"}).status, 0);
    ASSERT_EQ(Run({"--export", "dash.wav", "-"}, c.bytes).status, 0);
    ASSERT_EQ(Run({"--export", "none.wav"}, c.bytes).status, 0);
    EXPECT_EQ(Bytes(Path("file.wav")), Bytes(Path("utf8.wav"))) << "decoded as the text it is";
    EXPECT_EQ(Bytes(Path("dash.wav")), Bytes(Path("file.wav")));
    EXPECT_EQ(Bytes(Path("none.wav")), Bytes(Path("file.wav")));
}

// The second row is no valid UTF-8: the byte C9 would need a continuation byte after it and is
// followed by a space. It has to be read as Windows-1252, where C9 is É, or C3 89 in UTF-8. The
// rows also cover line breaks of CR LF and of CR alone.
INSTANTIATE_TEST_SUITE_P(
    Encodings, StandardInputTest,
    testing::Values(InputCase{"Utf8WithCrLf", "Morse \xc3\x9c\r\nZ", "Morse \xc3\x9c\nZ"},
                    InputCase{"Windows1252", "CAF\xc9 E\rZ", "CAF\xc3\x89 E\nZ"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ExportTest, ATextIsKeyedAsTheInputBoxHoldsIt) {
    // The box gives a no-break space back as a space, a line separator as a line break.
    WriteFile("box.txt", "E E\nE");
    // C2 A0 is the no-break space U+00A0 and E2 80 A8 the line separator U+2028 in UTF-8. The
    // literal is cut before each E because E is also a hexadecimal digit and would be read as part
    // of the escape before it.
    WriteFile("special.txt", "E\xc2\xa0"
                             "E\xe2\x80\xa8"
                             "E");
    ASSERT_EQ(Run({"--export", "box.wav", "box.txt"}).status, 0);
    ASSERT_EQ(Run({"--export", "special.wav", "special.txt"}).status, 0);
    EXPECT_EQ(Bytes(Path("special.wav")), Bytes(Path("box.wav")));
}

// Needs a terminal, as the program writes no progress when standard error is none. The expected
// text stops in the middle of the time, so the last digits of the sound's length are left open.
TEST_F(ExportTest, OnATerminalAProgressLineShowsUnlessQuiet) {
    WriteFile("text.txt", "PARIS");
    const Result shown = RunOnTerminal("--export shown.wav text.txt");
    ASSERT_EQ(shown.status, 0) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("100.0%  5 of 5 characters  0:00:0")) << shown.out.toStdString();
    const Result quiet = RunOnTerminal("--export quiet.wav --quiet text.txt");
    ASSERT_EQ(quiet.status, 0) << quiet.out.toStdString();
    EXPECT_EQ(quiet.out, "");
    // Showing the progress must not change the sound.
    EXPECT_EQ(Bytes(Path("quiet.wav")), Bytes(Path("shown.wav")));
}

// The store is needed here: at a pace from --wpm, white space and unknown characters take no time
// of their own, while at the window's speed they do. A check of the length of the sound alone
// would let this text through.
TEST_F(ExportTest, ATextWithoutKeyableCharactersIsAnError) {
    StoreTwentyWpm();
    // A space and a character without an entry: at the window's speed they take a space's
    // pause and two letter pauses, which are no export of the text.
    WriteFile("text.txt", " #");
    const Result result = Run({"--export", "silence.wav", "text.txt"});
    // Status 1 and not 2: the command line is in order, the content of the text is not.
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains("no character with a Morse code")) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("silence.wav")));
}

TEST_F(ExportTest, WithoutAStoreTheInitialSettingsApply) {
    WriteFile("text.txt", "E");
    ASSERT_EQ(Run({"--export", "e.wav", "text.txt"}).status, 0);
    const StoredSettings initial = StoredSettings::Defaults();
    const Decoded sound = Decode(Path("e.wav"));
    // E is a single dot followed by the letter pause, and the default rate of 48000 Hz has 48
    // frames in a millisecond. Durations of 60 and 180 ms, for example, would make 240 × 48 =
    // 11520 frames.
    EXPECT_EQ(static_cast<int>(sound.samples.size()),
              (initial[Setting::DotLength] + initial[Setting::LetterPause]) * 48);
}

// ---- The output file --------------------------------------------------------------

struct SameFileCase {
    const char* name;
    QStringList arguments;
    bool textOnStandardInput;
};

class SameFileTest : public ExportTest, public testing::WithParamInterface<SameFileCase> {};

// OUT and TEXT name one file in four ways, directly, through a link on either side and as standard
// input. Writing OUT would destroy the text, so the program has to refuse before it writes;
// comparing the names as strings would find just the first case.
TEST_P(SameFileTest, IsAUsageErrorAndTheTextStays) {
    const SameFileCase& c = GetParam();
    WriteFile("same.wav", "PARIS");
    // Makes a symbolic link. Its target is a bare name, which the system resolves in the folder of
    // the link and not in that of the test process.
    ASSERT_TRUE(QFile::link("same.wav", Path("link.wav")));
    if (c.textOnStandardInput) {
        // The name is encoded before the fork and captured by value, so the child has just two
        // system calls to make. They put the file itself in place of the pipe on standard input,
        // as "< same.wav" does in a shell; the program sees a descriptor and no name.
        const QByteArray text = QFile::encodeName(Path("same.wav"));
        childSetup = [text] { ::dup2(::open(text.constData(), O_RDONLY), STDIN_FILENO); };
    }
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains("OUT and TEXT are the same file")) << result.err.toStdString();
    // The refusal alone is not enough: the text must not have been emptied or replaced on the way
    // to it.
    EXPECT_EQ(Bytes(Path("same.wav")), "PARIS");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameFileTest,
    testing::Values(SameFileCase{"SameName", {"--export", "same.wav", "same.wav"}, false},
                    SameFileCase{"OutThroughALink", {"--export", "link.wav", "same.wav"}, false},
                    SameFileCase{"TextThroughALink", {"--export", "same.wav", "link.wav"}, false},
                    SameFileCase{"StandardInput", {"--export", "same.wav"}, true}),
    [](const auto& row) { return std::string(row.param.name); });

struct OutputCase {
    const char* name;
    // Prepares the folder; returns the OUT to name.
    QString (*prepare)(ExportTest& test);
    // Differs from the OUT that `prepare` returns when OUT is a link: then it is the file the link
    // leads to.
    QString written; // the file that must hold the export
    mode_t mode;     // its permissions afterwards
};

// The functions in the table are plain function pointers outside the fixture and cannot reach its
// protected members. The using declarations make public the ones they need. OutputCase comes
// before this class, so `prepare` takes an ExportTest and casts it down, which is valid because
// the test passes itself.
class OutputFileTest : public ExportTest, public testing::WithParamInterface<OutputCase> {
  public:
    using ExportTest::childSetup;
    using ExportTest::Path;
    using ExportTest::WriteFile;
};

// lstat describes a link itself and not its target, which lets the test see whether a link is
// still one. The result holds the kind of file as well as its permissions, and is 0 if there is no
// such file.
mode_t ModeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// chmod sets exactly these bits; the umask, which trims the mode of a newly created file, does not
// apply.
void SetMode(const QString& path, mode_t mode) {
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// `prepare` runs first and sets up the old file, the link or the umask. After the export, the test
// checks that the sound is in the right file, that the permissions are as expected and that
// neither a temporary file nor a replaced link is left.
TEST_P(OutputFileTest, IsWrittenAsEverySaveIs) {
    const OutputCase& c = GetParam();
    WriteFile("text.txt", "PARIS");
    const QString output = c.prepare(*this);
    const Result result = Run({"--export", output, "text.txt"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // The text "the old file" is no sound, so Decode would give a rate of 0 if the old content
    // were still there. 48000 is the rate used when none is given.
    EXPECT_EQ(Decode(Path(c.written)).rate, 48000) << "a sound file";
    // 07777 keeps the permission bits and drops those for the kind of file.
    EXPECT_EQ(ModeOf(Path(c.written)) & 07777, c.mode);
    const QStringList names = Entries();
    EXPECT_FALSE(names.filter(".tmp").size() > 0) << names.join(' ').toStdString();
    if (output != c.written) {
        EXPECT_TRUE(S_ISLNK(ModeOf(Path(output)))) << "the link stays a link";
    }
}

// The last row has a name of 254 characters, one below the limit of 255 on common Linux file
// systems, so a temporary name made by adding a suffix to it would be refused. Its mode of 0644 is
// what 0666 becomes under a umask of 022, which that row takes from the environment.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileTest,
    testing::Values(OutputCase{"NewFileGetsTheUmask",
                               [](ExportTest& test) {
                                   // A new file is asked for with 0666 and the umask takes its
                                   // bits away: 0666 without 027 is 0640. The umask is set in the
                                   // child, so files that the test itself makes are not affected.
                                   static_cast<OutputFileTest&>(test).childSetup = [] {
                                       ::umask(027);
                                   };
                                   return QString("new.wav");
                               },
                               "new.wav", 0640},
                    OutputCase{"ModeKept",
                               [](ExportTest& test) {
                                   auto& fixture = static_cast<OutputFileTest&>(test);
                                   fixture.WriteFile("old.wav", "the old file");
                                   // A mode that no usual umask produces, so finding it afterwards
                                   // shows that it was carried over from the old file.
                                   SetMode(fixture.Path("old.wav"), 0604);
                                   return QString("old.wav");
                               },
                               "old.wav", 0604},
                    OutputCase{"ReadOnlyReplacedAndKeptReadOnly",
                               [](ExportTest& test) {
                                   auto& fixture = static_cast<OutputFileTest&>(test);
                                   fixture.WriteFile("old.wav", "the old file");
                                   // Denies writing even to the owner. The export has to replace
                                   // the file nevertheless and leave the new one read-only as
                                   // well.
                                   SetMode(fixture.Path("old.wav"), 0444);
                                   return QString("old.wav");
                               },
                               "old.wav", 0444},
                    OutputCase{"LinkWrittenThrough",
                               [](ExportTest& test) {
                                   auto& fixture = static_cast<OutputFileTest&>(test);
                                   fixture.WriteFile("real.wav", "the old file");
                                   SetMode(fixture.Path("real.wav"), 0600);
                                   QFile::link("real.wav", fixture.Path("link.wav"));
                                   return QString("link.wav");
                               },
                               "real.wav", 0600},
                    OutputCase{"LongName", [](ExportTest&) { return QString(250, 'n') + ".wav"; },
                               QString(250, 'n') + ".wav", 0644}),
    [](const auto& row) { return std::string(row.param.name); });

// Every kind onto a full disk, a small disk holding the old file (the program inherits
// the mount).
class FullDiskTest : public ExportTest, public testing::WithParamInterface<const char*> {};

// The old file has to survive an export that cannot be completed, so it may not be emptied or
// replaced until the new one is whole. The message must name the system's reason, in one line.
TEST_P(FullDiskTest, FailsNamingTheReasonAndKeepsTheOldFile) {
    ASSERT_TRUE(QDir(folder.path()).mkdir("disk"));
    const SmallDisk disk(Path("disk"));
    // Mounting needs privileges that not every machine gives. The test then counts as skipped and
    // not as failed, with the reason taken from errno before another call can change it.
    if (!disk.Mounted())
        GTEST_SKIP() << "no private mount namespace (" << std::strerror(errno) << "): needs root";
    QByteArray text;
    while (text.size() < 1938)
        text += "CQ CQ DE SINDREL THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 599 TU\n";
    WriteFile("text.txt", text);
    const QString output = QStringLiteral("disk/lesson.") + GetParam();
    // Written before the disk is filled, since there would be no room for it afterwards. The list
    // of names below is taken after Fill, so whatever filling leaves on the disk counts as having
    // been there.
    WriteFile(output, "the old lesson");
    disk.Fill();
    const QStringList before = QDir(Path("disk")).entryList(QDir::AllEntries | QDir::Hidden);

    const Result result = Run({"--export", output, "text.txt"});

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains("No space left on device")) << result.err.toStdString();
    EXPECT_EQ(result.err.count('\n'), 1) << "one line: " << result.err.toStdString();
    EXPECT_EQ(Bytes(Path(output)), "the old lesson");
    EXPECT_EQ(QDir(Path("disk")).entryList(QDir::AllEntries | QDir::Hidden), before)
        << "no file is left";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDiskTest, testing::Values("wav", "flac", "ogg", "opus", "mp3"),
                         [](const auto& row) { return std::string(row.param); });

// Whether process `pid` has a file open in `folder` besides the text: the export is
// writing. Its temporary files may have no name, so the folder itself does not show it.
bool WritesInto(qint64 pid, const QString& folder) {
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(pid);
    // QDir::System is needed because many of these links, such as those of pipes or unnamed files,
    // lead to no existing path, and QDir leaves such entries out by default.
    for (const QString& fd : QDir(descriptors).entryList(QDir::AllEntries | QDir::System)) {
        char target[4096];
        // readlink writes no terminating zero, so its return value has to be used as the length. A
        // descriptor closed since the listing gives -1, which std::max turns into an empty name
        // that matches no folder.
        const ssize_t size = ::readlink(QFile::encodeName(descriptors + "/" + fd).constData(),
                                        target, sizeof target);
        const QFileInfo file(QFile::decodeName(QByteArray(target, std::max<ssize_t>(size, 0))));
        if (file.path() == folder && file.fileName() != "text.txt")
            return true;
    }
    return false;
}

struct SignalCase {
    const char* name;
    int signal;
    QStringList options;
    QStringList old; // files of an earlier export that must stay as they were
};

class SignalTest : public ExportTest, public testing::WithParamInterface<SignalCase> {};

// Ends the export from outside in the middle of its work. Whether the program can still tidy up or
// not, the folder must look as it did before and the old files must keep their content.
TEST_P(SignalTest, AnInterruptedExportLeavesNoFileBehind) {
    const SignalCase& c = GetParam();
    QByteArray text;
    // Long enough that the export is still running when the signal arrives.
    while (text.size() < 200000)
        text += "CQ CQ DE SINDREL PARIS 599 TU ";
    WriteFile("text.txt", text);
    for (const QString& name : c.old)
        WriteFile(name, "the old " + name.toUtf8());
    const QStringList before = Entries();
    // Started here and not through RunProgram, which would wait for the end; this test needs the
    // process while it is running.
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(SINDREL_PATH,
                  QStringList{"--export", "old.ogg", "--quiet", "text.txt"} + c.options);
    // The loop below looks every 5 ms until the program has a file open in the folder, and stops
    // as well if the program ends first. The path is made canonical because the temporary folder
    // may be reached through a link, which /proc shows resolved.
    ASSERT_TRUE(process.waitForStarted());
    // Signalled once a temporary file is being written.
    while (!WritesInto(process.processId(), QFileInfo(folder.path()).canonicalFilePath()) &&
           !process.waitForFinished(5)) {
    }
    // If the export had already ended, there would be nothing left to signal and the checks below
    // would show nothing about an interruption.
    ASSERT_EQ(process.state(), QProcess::Running) << "the export ended before it was signalled";
    ::kill(static_cast<pid_t>(process.processId()), c.signal);
    ASSERT_TRUE(process.waitForFinished(60000));
    // QProcess reports CrashExit when a signal ended the process. A program that catches the
    // signal, tidies up and exits with a status of its own would be NormalExit, and a calling
    // shell could not tell that it was interrupted.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended by the signal";
    EXPECT_EQ(Entries(), before) << "no file left behind";
    for (const QString& name : c.old)
        EXPECT_EQ(Bytes(Path(name)), "the old " + name.toUtf8()) << name.toStdString();
}

// The rows with parts are interrupted while several files are on their way, and the numbers of
// their old files have gaps. An old part must neither be replaced nor taken away, and a missing
// one must not appear.
INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         testing::Values(SignalCase{"SIGINT", SIGINT, {}, {"old.ogg"}},
                                         SignalCase{"SIGTERM", SIGTERM, {}, {"old.ogg"}},
                                         SignalCase{"SIGHUP", SIGHUP, {}, {"old.ogg"}},
                                         SignalCase{"SIGINTDuringParts",
                                                    SIGINT,
                                                    {"--split-minutes", "5", "--captions"},
                                                    {"old-001.ogg", "old-001.vtt", "old-002.lrc",
                                                     "old-003.ogg"}},
                                         SignalCase{"SIGTERMDuringParts",
                                                    SIGTERM,
                                                    {"--split-minutes", "2"},
                                                    {"old-001.ogg", "old-004.ogg"}},
                                         // Nothing runs at a SIGKILL: no file may have a
                                         // name before it is complete.
                                         SignalCase{"SIGKILL", SIGKILL, {}, {"old.ogg"}},
                                         SignalCase{"SIGKILLDuringParts",
                                                    SIGKILL,
                                                    {"--split-minutes", "2", "--captions"},
                                                    {"old-001.ogg", "old-002.vtt"}}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- All or nothing -----------------------------------------------------------

// The files an earlier export left: each holds its own name.
const QStringList OldExport = {"lesson.wav",     "lesson.vtt",     "lesson.lrc",
                               "lesson-001.wav", "lesson-001.vtt", "lesson-001.lrc",
                               "lesson-002.wav", "lesson-002.vtt", "lesson-002.lrc"};

struct AllOrNothingCase {
    const char* name;
    QStringList options;
    const char* blocked; // a folder in place of one of the files: it cannot be written
    const char* message;
};

class AllOrNothingTest : public ExportTest, public testing::WithParamInterface<AllOrNothingCase> {};

// A single export here writes up to six files. One of their names is taken by a folder, so that
// file cannot be written, and the other old files must keep their content as if no export had been
// tried.
TEST_P(AllOrNothingTest, AFileThatCannotBeWrittenLeavesEveryOtherAsItWas) {
    const AllOrNothingCase& c = GetParam();
    WriteFile("text.txt", "PARIS\n# Two\nTEST\n");
    for (const QString& name : OldExport)
        if (name != c.blocked)
            WriteFile(name, name.toUtf8());
    // A folder with the name of an output file. The loop above leaves the name out, since a file
    // and a folder cannot share it.
    ASSERT_TRUE(QDir(folder.path()).mkdir(c.blocked));
    const QStringList before = Entries();
    const Result result = Run(QStringList{"--export", "lesson.wav", "text.txt"} + c.options);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    EXPECT_EQ(Entries(), before) << "no file made or left behind";
    for (const QString& name : OldExport) {
        if (name != c.blocked) {
            EXPECT_EQ(Bytes(Path(name)), name.toUtf8()) << name.toStdString();
        }
    }
}

// The marker "#" gives two parts, and two of the rows block a file of the second. The first part
// can be rendered in full by then, so a program that put each file in place as soon as it was done
// would already have replaced old ones.
INSTANTIATE_TEST_SUITE_P(
    Failures, AllOrNothingTest,
    testing::Values(AllOrNothingCase{"CaptionsOfOneFile",
                                     {"--captions"},
                                     "lesson.vtt",
                                     "Cannot create file lesson.vtt: not a regular file"},
                    AllOrNothingCase{"CaptionsOfTheLastPart",
                                     {"--captions", "--split-at", "#"},
                                     "lesson-002.lrc",
                                     "Cannot create file lesson-002.lrc: not a regular file"},
                    AllOrNothingCase{"SoundOfTheLastPart",
                                     {"--captions", "--split-at", "#"},
                                     "lesson-002.wav",
                                     "Cannot create file lesson-002.wav: not a regular file"}),
    [](const auto& row) { return std::string(row.param.name); });

struct FullDiskPartsCase {
    const char* name;
    QStringList options;
};

class FullDiskPartsTest : public ExportTest,
                          public testing::WithParamInterface<FullDiskPartsCase> {};

// Unlike FullDiskTest, the disk has room at the start and runs full during the export. That
// reaches the moment at which some parts are complete and a later one fails.
TEST_P(FullDiskPartsTest, LeavesEveryOldPartAndCaptionAsItWas) {
    ASSERT_TRUE(QDir(folder.path()).mkdir("disk"));
    const SmallDisk disk(Path("disk"));
    if (!disk.Mounted())
        GTEST_SKIP() << "no private mount namespace (" << std::strerror(errno) << "): needs root";
    // About 110 KiB of sound in ten parts at 8000 Hz, next to the old files: the first
    // parts fit on the 64 KiB disk, the later ones do not.
    WriteFile("text.txt", QByteArray("EE\n").repeated(10));
    for (const QString& name : OldExport)
        WriteFile("disk/" + name, name.toUtf8());
    const QStringList before = QDir(Path("disk")).entryList(QDir::AllEntries | QDir::Hidden);

    // At 20 wpm a line "EE" has 0.3 s of keying and 0.42 s of word gap, and the last one ends with
    // a letter gap of 0.18 s: 9 × 0.72 + 0.48 = 6.96 s. With 8000 samples of 2 bytes a second that
    // makes 111360 bytes.
    const Result result = Run(
        QStringList{"--export", "disk/lesson.wav", "--rate", "8000", "--wpm", "20", "text.txt"} +
        GetParam().options);

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains("No space left on device")) << result.err.toStdString();
    EXPECT_EQ(result.err.count('\n'), 1) << "one line: " << result.err.toStdString();
    EXPECT_EQ(QDir(Path("disk")).entryList(QDir::AllEntries | QDir::Hidden), before)
        << "no file is left";
    for (const QString& name : OldExport)
        EXPECT_EQ(Bytes(Path("disk/" + name)), name.toUtf8()) << name.toStdString();
}

// Both rows cut at each line. By time, 0.01 minutes are 0.6 s, and a new line starts 0.72 s after
// the one before. By marker, each line starts with E.
INSTANTIATE_TEST_SUITE_P(Rules, FullDiskPartsTest,
                         testing::Values(FullDiskPartsCase{"ByTimeWithCaptions",
                                                           {"--split-minutes", "0.01",
                                                            "--captions"}},
                                         FullDiskPartsCase{"AtMarkers", {"--split-at", "E"}}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Failures -----------------------------------------------------------------

struct FailureCase {
    const char* name;
    const char* message;
    // Sets up the cause of the failure: it may change files in the folder, set `childSetup`, or
    // replace the names of OUT and TEXT, which otherwise are old.wav and text.txt.
    void (*prepare)(ExportTest& test, QString& output, QString& text);
};

// Opens the members that the functions in the table need, in the same way as OutputFileTest.
class FailureTest : public ExportTest, public testing::WithParamInterface<FailureCase> {
  public:
    using ExportTest::childSetup;
    using ExportTest::Path;
    using ExportTest::WriteFile;
};

// The list of names is taken after `prepare`, so what it adds, such as a folder or a link, counts
// as there before the run. old.wav is checked in each case, also when the export was meant for
// another file.
TEST_P(FailureTest, FailsWithStatusOneAndLeavesNoFile) {
    const FailureCase& c = GetParam();
    WriteFile("text.txt", "PARIS");
    WriteFile("old.wav", "the old file");
    QString output = "old.wav";
    QString text = "text.txt";
    c.prepare(*this, output, text);
    const QStringList before = Entries();
    const Result result = Run({"--export", output, text});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    EXPECT_EQ(result.err.count('\n'), 1) << "one line: " << result.err.toStdString();
    EXPECT_EQ(Entries(), before) << "no file made or left behind";
    EXPECT_EQ(Bytes(Path("old.wav")), "the old file");
}

// Characters without a code are skipped as the window skips them, but said once; a text
// of nothing else is an error.
TEST_F(ExportTest, CharactersWithoutACodeAreSaid) {
    struct Case {
        const char* name;
        QByteArray text;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"some skipped", "e#e~~ e", 0,
         "Sindrel: 3 characters have no Morse code and were skipped: # ~\n"},
        {"one skipped", "e\te", 0,
         "Sindrel: 1 character has no Morse code and was skipped: U+0009\n"},
        {"none keyed", "###~~~", 1,
         "Sindrel: The text has no character with a Morse code: there is nothing to export.\n"},
        {"every one keyed", "e e\ne", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so that its presence at the end says something
        // about this run.
        QFile::remove(Path("out.wav"));
        WriteFile("text.txt", c.text);
        const Result result = Run({"--export", "out.wav", "--wpm", "20", "--quiet", "text.txt"});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(QFile::exists(Path("out.wav")), c.status == 0);
    }
}

// A folder with no tone: the export takes the one beside the program, and says so.
TEST_F(ExportTest, AToneMissingHereIsTakenFromBesideTheProgram) {
    ASSERT_TRUE(QFile::remove(Path("Tones/Tone001.wav")));
    WriteFile("text.txt", "paris");
    const Result result = Run({"--export", "out.wav", "--wpm", "20", "--quiet", "text.txt"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("no Tones/Tone001.wav here; the tone comes from "))
        << result.err.toStdString();
    EXPECT_FALSE(Decode(Path("out.wav")).samples.empty());
}

// No tone anywhere (a copy of the program with nothing beside it): the message says where
// it looked and what to do.
TEST_F(ExportTest, WithNoToneAnywhereTheMessageSaysWhereItLooked) {
    ASSERT_TRUE(QFile::remove(Path("Tones/Tone001.wav")));
    ASSERT_TRUE(QDir(folder.path()).mkpath("alone"));
    // QFile::copy keeps the permissions, so the copy can be run. In its new folder there is no
    // "Tones" beside it, which closes the second place the export would look in.
    ASSERT_TRUE(QFile::copy(SINDREL_PATH, Path("alone/Sindrel")));
    WriteFile("text.txt", "paris");
    // RunProgram is called directly because Run would start the built program, which can find a
    // tone beside itself. The working folder is still the test's own.
    const Result result =
        RunProgram(Path("alone/Sindrel"), {"--export", "out.wav", "--wpm", "20", "text.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.startsWith("Sindrel: Error loading WAV sounds: no Tone001.wav in " +
                                      QFile::encodeName(Path("Tones/"))))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("run the export in the program folder"));
    EXPECT_FALSE(QFile::exists(Path("out.wav")));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    testing::Values(
        FailureCase{"ToneNotAWave", "Error loading WAV sounds",
                    [](ExportTest& fixture, QString&, QString&) {
                        auto& test = static_cast<FailureTest&>(fixture);
                        // Removed first because the copied sample has the permissions of its
                        // source; a read-only one could not be opened for writing.
                        QFile::remove(test.Path("Tones/Tone001.wav"));
                        // Starts with the marks of a WAV file but has no format or data after
                        // them, so a check of the first bytes alone would accept it.
                        test.WriteFile("Tones/Tone001.wav", "RIFF....WAVEjunk");
                    }},
        FailureCase{"OutputFolderMissing", "Cannot create file",
                    [](ExportTest&, QString& output, QString&) { output = "missing/out.wav"; }},
        FailureCase{"OutputIsAFolder", "Cannot create file",
                    [](ExportTest& fixture, QString& output, QString&) {
                        QDir().mkdir(static_cast<FailureTest&>(fixture).Path("folder.wav"));
                        output = "folder.wav";
                    }},
        FailureCase{"WriteFails", "Cannot write file old.wav: File too large",
                    [](ExportTest& fixture, QString&, QString&) {
                        // Files of this process may not grow past 64 KiB: a write fails.
                        static_cast<FailureTest&>(fixture).childSetup = [] {
                            // By default the signal for a file that grew too large ends the
                            // process. Ignored, it lets the write fail with the error "File too
                            // large", which the program then has to report. An ignored signal
                            // stays ignored in the program that is started, while a handler would
                            // not survive.
                            std::signal(SIGXFSZ, SIG_IGN);
                            const rlimit limit{64 * 1024, 64 * 1024};
                            setrlimit(RLIMIT_FSIZE, &limit);
                        };
                    }},
        FailureCase{"TextMissing", "Cannot open file missing.txt",
                    [](ExportTest&, QString&, QString& text) { text = "missing.txt"; }},
        FailureCase{"TextIsAFolder", "Cannot open file Tones",
                    [](ExportTest&, QString&, QString& text) { text = "Tones"; }},
        FailureCase{"EmptyText", "The text is empty",
                    [](ExportTest& fixture, QString&, QString& text) {
                        static_cast<FailureTest&>(fixture).WriteFile("empty.txt", "");
                        text = "empty.txt";
                    }},
        FailureCase{"EmptyStandardInput", "The text is empty",
                    [](ExportTest&, QString&, QString& text) { text = "-"; }},
        FailureCase{"TextTooLarge", "Cannot open file big.txt: larger than 64 MiB",
                    [](ExportTest& fixture, QString&, QString& text) {
                        // resize makes a file of 70 MiB without writing its content, which costs
                        // hardly any time or disk space on most file systems. Its size can be read
                        // before the content, so the limit can be noticed early.
                        QFile big(static_cast<FailureTest&>(fixture).Path("big.txt"));
                        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
                        ASSERT_TRUE(big.resize(70LL * 1024 * 1024));
                        text = "big.txt";
                    }},
        FailureCase{"EndlessStandardInput", "Cannot open file standard input: larger than 64 MiB",
                    [](ExportTest& fixture, QString&, QString& text) {
                        text = "-";
                        // /dev/zero never ends and has no size to ask for. The program has to
                        // count what it reads and stop at the limit; otherwise it would take
                        // memory until the wait of 60 seconds ran out.
                        static_cast<FailureTest&>(fixture).childSetup = [] {
                            ::dup2(::open("/dev/zero", O_RDONLY), STDIN_FILENO);
                        };
                    }},
        FailureCase{
            "OutputIsAFifo", "Cannot create file fifo.wav: not a regular file",
            [](ExportTest& fixture, QString& output, QString&) {
                // Opening a FIFO for writing waits until someone reads from it. The program has to
                // look at the kind of file before opening it, or it would hang here.
                output = "fifo.wav";
                ::mkfifo(
                    QFile::encodeName(static_cast<FailureTest&>(fixture).Path(output)).constData(),
                    0644);
            }},
        FailureCase{"OutputIsALinkToADevice", "Cannot create file null.wav: not a regular file",
                    [](ExportTest& fixture, QString& output, QString&) {
                        // Links are followed, so the kind that matters is that of the target. The
                        // device would accept the bytes and the export would seem to succeed
                        // without a file.
                        output = "null.wav";
                        QFile::link("/dev/null", static_cast<FailureTest&>(fixture).Path(output));
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Limits of the system ------------------------------------------------------

// Runs the program under at most `threads` threads besides its main one. The limit binds
// only users without privileges: as root, the program runs as a user of its own, for
// whom the folder is opened.
std::function<void()> UnderThreadLimit(const QString& folder, rlim_t threads) {
    // Encoded here and captured by value, so that the child, between the fork and the start of the
    // program, has little more to do than make system calls.
    const QByteArray path = QFile::encodeName(folder);
    return [path, threads] {
        if (::geteuid() == 0) {
            // A user of this run alone: no other process, a test's own included, counts
            // against its limit.
            const auto User = static_cast<uid_t>(200000 + ::getpid() % 100000);
            // The order matters: the folder is opened and the group changed while the process is
            // still root, since after setuid it no longer has the right to do either. If a step
            // fails, the child ends with 99, a status that no row expects, instead of running
            // without the limit.
            if (::chmod(path.constData(), 0777) != 0 || ::setgid(User) != 0 || ::setuid(User) != 0)
                ::_exit(99);
        }
        // RLIMIT_NPROC counts threads on Linux, the main one included, hence one more than the
        // number asked for.
        const rlimit limit{threads + 1, threads + 1};
        ::setrlimit(RLIMIT_NPROC, &limit);
    };
}

struct ThreadLimitCase {
    const char* name;
    const char* output;
    rlim_t threads;
    int status; // 1: the export fails with one line, its file left as it was
};

class ThreadLimitTest : public ExportTest, public testing::WithParamInterface<ThreadLimitCase> {};

// A part takes a thread to render on and one to encode on; an encoder's stretches share
// whatever threads are left, and run where they are made when none is.
TEST_P(ThreadLimitTest, EndsWithStatusAndOneLineAndLeavesNoFile) {
    const ThreadLimitCase& c = GetParam();
#if defined(__SANITIZE_THREAD__)
    if (c.status == 0)
        GTEST_SKIP() << "ThreadSanitizer's own thread takes one of the few threads allowed";
#endif
    WriteFile("text.txt", "PARIS PARIS");
    // Exists before the run in both outcomes, so the list of names stays the same whether the
    // export replaces the file or fails. Which of the two happened is told by the content.
    WriteFile(c.output, "the old file");
    const QStringList before = Entries();
    childSetup = UnderThreadLimit(folder.path(), c.threads);
    // A leak checker's thread at the end would be refused too, and say so.
    extraEnvironment = {{"ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0"}};
    const Result result = Run({"--export", c.output, "text.txt"});
    EXPECT_EQ(result.status, c.status) << result.err.toStdString();
    EXPECT_EQ(Entries(), before) << "no file made or left behind";
    if (c.status == 1) {
        // The text after the colon is the system's wording for EAGAIN, the error that creating a
        // thread gives at the limit.
        EXPECT_EQ(result.err.toStdString(), std::string("Sindrel: Cannot write file ") + c.output +
                                                ": Resource temporarily unavailable\n");
        EXPECT_EQ(Bytes(Path(c.output)), "the old file");
    } else {
        EXPECT_GT(Decode(Path(c.output)).samples.size(), 0u) << result.err.toStdString();
    }
}

// The two rows with Ogg on one and on two threads lie on either side of the limit: one thread is
// refused, two are enough, with none left over for the encoder's stretches.
INSTANTIATE_TEST_SUITE_P(Limits, ThreadLimitTest,
                         testing::Values(ThreadLimitCase{"NoThread", "old.wav", 0, 1},
                                         ThreadLimitCase{"NoThreadToEncodeOn", "old.ogg", 1, 1},
                                         ThreadLimitCase{"NoSharedEncodingThread", "old.ogg", 2, 0},
                                         ThreadLimitCase{"NoSharedMp3Thread", "old.mp3", 2, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

class MemoryLimitTest : public ExportTest, public testing::WithParamInterface<int> {};

// Under a limit on the address space, from one too small for the program to start its
// threads to one that holds the whole export, a split export either is written or fails
// with one line, and leaves its old parts as they were. MP3 is not among the kinds: LAME
// does not check its allocations, and nothing guards its encoder yet.
TEST_P(MemoryLimitTest, EndsWrittenOrWithOneLineAndLeavesTheOldParts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a limit on the address space";
#endif
    // The parameter is in MiB: 120 << 20 is 125829120 bytes.
    const rlim_t bytes = static_cast<rlim_t>(GetParam()) << 20;
    childSetup = [bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
    };
    WriteFile("text.txt", QByteArray("CQ CQ DE SINDREL PARIS 599 TU\n").repeated(40));
    for (const char* kind : {"ogg", "flac"}) {
        SCOPED_TRACE(kind);
        const QStringList old = {QStringLiteral("old-001.%1").arg(kind), "old-001.vtt",
                                 QStringLiteral("old-002.%1").arg(kind)};
        for (const QString& name : old)
            WriteFile(name, name.toUtf8());
        const QStringList before = Entries();
        const Result result = Run({"--export", QStringLiteral("old.%1").arg(kind), "--captions",
                                   "--split-minutes", "0.5", "text.txt"});
        // Either outcome is accepted, because how much memory the export needs depends on the
        // system. What is ruled out is a crash or a hang, which give -1, and a status that stands
        // for something else.
        ASSERT_TRUE(result.status == 0 || result.status == 1)
            << "status " << result.status << ": " << result.err.toStdString();
        if (result.status == 1) {
            EXPECT_EQ(result.err.count('\n'), 1) << "one line: " << result.err.toStdString();
            EXPECT_EQ(Entries(), before) << "no file made or left behind";
            for (const QString& name : old)
                EXPECT_EQ(Bytes(Path(name)), name.toUtf8()) << name.toStdString();
        } else {
            // After a success the old content must be gone from all three files, so the split
            // really gave at least two parts and the first has its captions.
            for (const QString& name : old)
                EXPECT_NE(Bytes(Path(name)), name.toUtf8()) << name.toStdString();
        }
        // Clears the parts and captions of this kind, so the next one starts with its own old
        // files and does not find "old-001.vtt" or later parts from this round.
        for (const QString& name : Entries())
            if (name.startsWith("old-"))
                QFile::remove(Path(name));
    }
}

INSTANTIATE_TEST_SUITE_P(Megabytes, MemoryLimitTest, testing::Values(120, 300, 1024));

// The tests need a main of their own because Qt expects an application object while its classes
// are in use; it lives here until the last test has ended. InitGoogleTest takes its own options
// out of the arguments and has to come before RUN_ALL_TESTS.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
