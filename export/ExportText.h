#pragma once

#include "CodePace.h"
#include "OutputFormat.h"
#include "PartSplitter.h"

#include <QString>
#include <optional>

// What the file says about itself, where its kind carries it; empty fields are left out.
struct ExportTags {
    QString title;
    QString artist;
    QString album;
    QString track;      // the part's number, in a split export
    QString trackTotal; // and how many parts there are

    // "3/7", as ID3 and the kinds without a field of its own for the total carry it.
    QString TrackOfTotal() const {
        return trackTotal.isEmpty() ? track : track + QLatin1Char('/') + trackTotal;
    }
};

// One export, as the command line asks for it.
struct ExportRequest {
    QString output;        // the sound file to write
    OutputFormat format;   // its kind, from its extension
    QString textPath;      // the text file; empty or "-": standard input
    int rate = 48000;      // output frames per second
    bool progress = false; // show the progress line on standard error
    QString programFolder; // where Settings.dat is, ending in '/'
    QString toneFolder;    // where Tone001.wav is, ending in '/'
    ExportTags tags;       // written into the file
    // The speed asked for on the command line; none: the speed of Settings.dat.
    std::optional<CodePace> pace;
    // Where the export is cut into parts OUT-001.ext, OUT-002.ext, …
    std::optional<SplitRule> split;
    bool captions = false; // write OUT.vtt and OUT.lrc (per part) beside the sound
    // A lossy kind's quality, 0 (smallest) to 10 (best); none: DefaultQuality.
    std::optional<double> quality;
};

// Renders what the window would play for the text, with the settings of the program
// folder's Settings.dat (its speed replaced by the request's pace, if any), into the
// sound file. Returns 0, or 1 after a one-line message on
// standard error when the tone, the text or the output fails; the output is then left as
// it was.
int ExportText(const ExportRequest& request);
