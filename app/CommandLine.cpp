/*
 * Turns the command line into one ExportRequest and hands it to ExportText, whose result becomes
 * the exit status. RunCommandLine declares the options, parses them, answers help and version,
 * then fills the request field by field, leaving through UsageError with status 2 at the first
 * value it refuses. The output's format is settled early because the checks of rate and quality
 * depend on it. The tone is looked for last, once the options are known to be good, and a missing
 * one gives status 1. The helpers above it resolve paths against the user's start folder, compare
 * files and check speeds.
 */
#include "CommandLine.h"

#include "export/ExportText.h"
#include "platform/CommandName.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These limits feed both the usage text and the checks below, so changing one here keeps the two
// in step.
constexpr int MinRate = 8000;
constexpr int MaxRate = 192000;
constexpr double MinWpm = 1;
constexpr double MaxWpm = 100;
// A week: beyond it a part's length in frames is no longer a sensible number.
constexpr double MaxSplitMinutes = 7 * 24 * 60;

// The words a minute `text` gives, or none when it is not a number from MinWpm to MaxWpm.
std::optional<double> WpmOf(const QString& text) {
    bool isNumber = false;
    const double wpm = text.toDouble(&isNumber);
    if (!isNumber || !(wpm >= MinWpm && wpm <= MaxWpm))
        return std::nullopt;
    return wpm;
}

// `path` as the user meant it: the launcher starts the program in its program folder and
// names the folder the user started in.
QString FromStartFolder(const QString& path) {
    const QString start = qEnvironmentVariable("SINDREL_START_DIR");
    // An empty path must stay empty, since resolving it would give the folder itself and hide a
    // missing OUT; "-" must stay as it is to mean standard input. Without the variable, a relative
    // path is left to the current folder.
    if (start.isEmpty() || path.isEmpty() || path == QStringLiteral("-"))
        return path;
    // With a start folder of /home/user, "a.txt" becomes /home/user/a.txt, while a path that is
    // already absolute comes back unchanged.
    return QDir(start).absoluteFilePath(path);
}

// Whether the text to read and the file to write are one file (links followed, standard
// input included): the export would replace the text it is reading.
bool IsSameFile(const QString& textPath, const QString& output) {
    struct stat text {
    }, out{};
    // Standard input is examined through its descriptor, so a text redirected with "<" is
    // recognised as a file as well.
    const bool textFound = textPath.isEmpty() || textPath == QStringLiteral("-")
                               ? ::fstat(STDIN_FILENO, &text) == 0
                               : ::stat(QFile::encodeName(textPath).constData(), &text) == 0;
    // Device and inode together identify a file whatever its name, hard links included. An output
    // that does not exist yet makes stat fail, and the answer is then false: the ordinary case of
    // a new file.
    return textFound && ::stat(QFile::encodeName(output).constData(), &out) == 0 &&
           text.st_dev == out.st_dev && text.st_ino == out.st_ino;
}

// Where the tone may be, in order: the program folder's Tones, as the window takes it;
// the build's bin/Tones beside the program; the installed share/sindrel/Tones.
QStringList ToneFolders(const QString& programFolder) {
    const QDir beside(QCoreApplication::applicationDirPath());
    // The caller takes the first folder that holds the tone, so the order is the priority.
    // cleanPath resolves the ".." steps but drops a closing slash, which is therefore added
    // afterwards, as callers append the file name directly. For a program in /usr/lib/sindrel the
    // last entry is /usr/share/sindrel/Tones/.
    return {programFolder + QStringLiteral("Tones/"),
            QDir::cleanPath(beside.filePath(QStringLiteral("Tones"))) + QLatin1Char('/'),
            QDir::cleanPath(beside.filePath(QStringLiteral("../../share/sindrel/Tones"))) +
                QLatin1Char('/')};
}

// The usage, naming the program as the user starts it rather than by its path.
QString HelpText(const QCommandLineParser& parser) {
    QString help = parser.helpText();
    const QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        help.replace(QStringLiteral("Usage: ") + arguments.first(),
                     QStringLiteral("Usage: ") + CommandName());
    return help;
}

// The reason first, then where the whole usage is: the usage itself would push the
// reason out of sight.
int UsageError(const QString& reason) {
    // Kept in a variable because the message uses its characters twice, and the pointers must stay
    // valid until fprintf returns.
    const QByteArray command = CommandName().toLocal8Bit();
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", command.constData(),
                 reason.toLocal8Bit().constData(), command.constData());
    return 2;
}

} // namespace

int RunCommandLine(int argc, char* argv[]) {
    // Must exist before the calls to arguments() and applicationDirPath() here and in the helpers,
    // which depend on it.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Sindrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SINDREL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays text as Morse code. Without options it opens its window; with "
                       "--export it renders the text to an audio file."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this usage."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the program's version."));
    const QCommandLineOption exportTo(
        QStringLiteral("export"),
        QStringLiteral("Render TEXT to OUT: .wav, .flac, .ogg, .opus or .mp3."),
        QStringLiteral("OUT"));
    // The default goes through the parser, so value(rate) gives "48000" when the option is absent
    // and the check below needs no separate case.
    const QCommandLineOption rate(
        QStringLiteral("rate"),
        QStringLiteral("Output sample rate, %1 to %2 (default 48000).").arg(MinRate).arg(MaxRate),
        QStringLiteral("HZ"), QStringLiteral("48000"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Show no progress while exporting."));
    const QCommandLineOption title(QStringLiteral("title"),
                                   QStringLiteral("The title written into OUT."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption artist(QStringLiteral("artist"),
                                    QStringLiteral("The artist written into OUT."),
                                    QStringLiteral("TEXT"));
    const QCommandLineOption album(QStringLiteral("album"),
                                   QStringLiteral("The album written into OUT."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption wpm(
        QStringLiteral("wpm"),
        QStringLiteral("Key at N words a minute (PARIS, %1 to %2) instead of the speed of the "
                       "window's settings.")
            .arg(MinWpm)
            .arg(MaxWpm),
        QStringLiteral("N"));
    const QCommandLineOption farnsworth(
        QStringLiteral("farnsworth"),
        QStringLiteral("Stretch the gaps between letters and words to an overall S words a "
                       "minute, the characters staying at --wpm (S below it)."),
        QStringLiteral("S"));
    const QCommandLineOption splitMinutes(
        QStringLiteral("split-minutes"),
        QStringLiteral("Split OUT into parts OUT-001, OUT-002, ..., each ending at the first "
                       "word gap after every M minutes."),
        QStringLiteral("M"));
    const QCommandLineOption splitAt(
        QStringLiteral("split-at"),
        QStringLiteral("Split OUT into parts, a new one at each line that begins with MARKER."),
        QStringLiteral("MARKER"));
    const QCommandLineOption captions(
        QStringLiteral("captions"),
        QStringLiteral("Also write OUT.vtt and OUT.lrc (one of each per part): each word "
                       "shown while it sounds."));
    const QCommandLineOption quality(
        QStringLiteral("quality"),
        QStringLiteral("The quality of .ogg, .opus and .mp3, 0 (smallest file) to 10 (best "
                       "sound); default: 0 for .ogg and .mp3, the lowest that keeps the tone "
                       "clean, and the encoder's own for .opus."),
        QStringLiteral("Q"));
    parser.addOptions({help, version, exportTo, rate, quiet, title, artist, album, wpm, farnsworth,
                       splitMinutes, splitAt, captions, quality});
    parser.addPositionalArgument(
        QStringLiteral("TEXT"),
        QStringLiteral("The text file to export; \"-\" or none: standard input."),
        QStringLiteral("[TEXT]"));

    // parse() only reports an error, where process() would print its own message and end the
    // program. A parse error comes before help, so an unknown option is reported even beside
    // --help.
    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser.errorText());
    // Help and version are answered before --export is demanded, so they work on their own; given
    // both, help wins.
    if (parser.isSet(help)) {
        std::fputs(HelpText(parser).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("Sindrel %s\n", SINDREL_VERSION);
        return 0;
    }
    if (!parser.isSet(exportTo))
        return UsageError(QStringLiteral("Missing --export OUT."));
    const QStringList texts = parser.positionalArguments();
    if (texts.size() > 1)
        return UsageError(QStringLiteral("Only one TEXT may be given."));

    ExportRequest request;
    request.output = FromStartFolder(parser.value(exportTo));
    // Catches an option given with an empty value, which isSet alone counts as present.
    if (request.output.isEmpty())
        return UsageError(QStringLiteral("Missing OUT after --export."));
    const std::optional<OutputFormat> format = OutputFormatOf(request.output);
    if (!format)
        return UsageError(QStringLiteral("OUT must end in one of %1.").arg(SupportedExtensions()));
    request.format = *format;
    bool isNumber = false;
    request.rate = parser.value(rate).toInt(&isNumber);
    if (!isNumber || request.rate < MinRate || request.rate > MaxRate)
        return UsageError(QStringLiteral("--rate takes %1 to %2 Hz.").arg(MinRate).arg(MaxRate));
    // The general range has passed by now; this asks whether the chosen format can take the rate.
    // An empty answer means no problem.
    if (const QString problem = RateProblem(*format, request.rate); !problem.isEmpty())
        return UsageError(problem + QLatin1Char('.'));
    // No TEXT leaves the path empty, which IsSameFile treats like "-", as standard input.
    request.textPath = texts.isEmpty() ? QString() : FromStartFolder(texts.first());
    if (IsSameFile(request.textPath, request.output))
        return UsageError(QStringLiteral("OUT and TEXT are the same file."));
    // Progress is shown only on a terminal, so standard error redirected to a file or pipe does
    // not collect it.
    request.progress = !parser.isSet(quiet) && ::isatty(STDERR_FILENO);
    request.captions = parser.isSet(captions);
    if (parser.isSet(quality)) {
        // A quality for a lossless format is refused rather than ignored. Without the option
        // request.quality is left untouched, so the default applies.
        if (!IsLossy(*format))
            return UsageError(QStringLiteral("--quality is for .ogg, .opus and .mp3."));
        const double q = parser.value(quality).toDouble(&isNumber);
        // Negated for the same reason as in WpmOf: NaN fails the range.
        if (!isNumber || !(q >= 0 && q <= 10))
            return UsageError(QStringLiteral("--quality takes 0 to 10."));
        request.quality = q;
    }
    // The values go in by position: title, artist, album. An option not given yields an empty
    // string.
    request.tags = {parser.value(title), parser.value(artist), parser.value(album), {}, {}};
    if (parser.isSet(wpm)) {
        const std::optional<double> characterWpm = WpmOf(parser.value(wpm));
        if (!characterWpm)
            return UsageError(
                QStringLiteral("--wpm takes %1 to %2 words a minute.").arg(MinWpm).arg(MaxWpm));
        request.pace = WpmPace(*characterWpm);
        if (parser.isSet(farnsworth)) {
            const std::optional<double> overallWpm = WpmOf(parser.value(farnsworth));
            // The overall speed must be strictly lower: with --wpm 20, 19.5 passes and 20 is
            // refused. With --wpm 1 no value fits, because WpmOf already refuses anything under 1.
            if (!overallWpm || *overallWpm >= *characterWpm)
                return UsageError(QStringLiteral("--farnsworth takes %1 words a minute or more, "
                                                 "below --wpm.")
                                      .arg(MinWpm));
            // Replaces the plain pace set above. Both arguments are doubles, so the compiler would
            // not notice them swapped: overall speed first, character speed second.
            request.pace = FarnsworthPace(*overallWpm, *characterWpm);
        }
    } else if (parser.isSet(farnsworth)) {
        return UsageError(QStringLiteral("--farnsworth needs --wpm."));
    }
    if (parser.isSet(splitMinutes) || parser.isSet(splitAt)) {
        // One rule carries both conditions, so --split-minutes and --split-at may be combined;
        // whichever is not given keeps its initial minutes or an empty marker.
        SplitRule split;
        if (parser.isSet(splitMinutes)) {
            split.minutes = parser.value(splitMinutes).toDouble(&isNumber);
            // Zero is refused and the upper limit allowed: 7 * 24 * 60 makes 10080 minutes the
            // longest part.
            if (!isNumber || !(split.minutes > 0 && split.minutes <= MaxSplitMinutes))
                return UsageError(QStringLiteral("--split-minutes takes more than 0 "
                                                 "and at most %1 minutes.")
                                      .arg(MaxSplitMinutes));
        }
        split.marker = parser.value(splitAt);
        // An absent option and an empty marker both read as an empty string; isSet tells them
        // apart, so only the marker given empty is an error.
        if (parser.isSet(splitAt) && split.marker.isEmpty())
            return UsageError(QStringLiteral("--split-at takes a MARKER."));
        request.split = split;
    }
    // Settings.dat and the tone are found where the window finds them, and the tone beside
    // the program where the current folder has none.
    request.programFolder = QDir::currentPath() + QStringLiteral("/");
    const QStringList toneFolders = ToneFolders(request.programFolder);
    // The file itself is tested, not just its folder, so a Tones folder without Tone001.wav is
    // passed over for the next one.
    const auto found = std::find_if(toneFolders.begin(), toneFolders.end(), [](const QString& f) {
        return QFileInfo(f + QStringLiteral("Tone001.wav")).isFile();
    });
    if (found == toneFolders.end()) {
        std::fprintf(stderr,
                     "%s: Error loading WAV sounds: no Tone001.wav in %s; run the export in "
                     "the program folder, which holds Tones/Tone001.wav, or install the "
                     "program again\n",
                     CommandName().toLocal8Bit().constData(),
                     toneFolders.join(QStringLiteral(", ")).toLocal8Bit().constData());
        // Status 1 rather than 2: the options were valid, but the export cannot run.
        return 1;
    }
    request.toneFolder = *found;
    // Tells the user when the tone is not the one of the current folder, since a different tone
    // file changes how the export sounds.
    if (found != toneFolders.begin())
        std::fprintf(stderr, "%s: no Tones/Tone001.wav here; the tone comes from %s\n",
                     CommandName().toLocal8Bit().constData(),
                     QDir::toNativeSeparators(*found).toLocal8Bit().constData());
    return ExportText(request);
}
