#pragma once

#include "Captions.h"
#include "ExportText.h"
#include "PacedKeying.h"
#include "engine/InputText.h"
#include "engine/LetterKeying.h"
#include "platform/Clock.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Calls `key(piece, letter)` with each character of `boxText` as the run walks it
// (InputTextOf), from the piece that starts at UTF-16 unit `from`, until `key` returns
// false. The text is turned into the run's form a piece at a time (each character takes
// four bytes there), so a long text is never held in it whole; `piece` is where the
// character's piece starts, a place to resume from.
template <class Key> void ForEachRunCharacter(const QString& boxText, qsizetype from, Key key);

// A place in the run, before one of its characters is keyed: where to resume keying.
struct RunPoint {
    qsizetype piece = 0;       // the start of the character's piece of text (ForEachRunCharacter)
    long long pieceIndex = 0;  // the run index of the piece's first character
    long long index = 0;       // the character's index in the run
    std::int64_t frame = 0;    // where the character would start
    Clock::Duration elapsed{}; // the run's time, at the window's speed
    std::optional<PacedKeying> paced; // the keying so far, at a pace
};

// A part of the export and where to start rendering it: from the last character before
// it that sounds, whose tone may still fade out into the part.
struct PartPlan {
    RunPoint lead;
    long long first = 0;    // the run index of the part's first character
    std::int64_t start = 0; // its first frame
    std::int64_t end = 0;   // the frame after its last
    QString heading;        // the marker line it begins with, if it begins with one
};

// The run keyed once without sound.
struct RunPlan {
    long long characters = 0;
    long long keyed = 0;    // characters with a Morse code
    long long skipped = 0;  // characters other than spaces and line breaks without one
    std::u32string unkeyed; // those characters, each once, in the order met
    std::int64_t frames = 0;
    std::vector<PartPlan> parts; // one, unless the export is split
    std::vector<WordCue> cues;   // when captions are asked for
};

// Keys `text` (the box's text) without sound at the request's pace, or at the window's
// speed from `keying` and `letterPause` ms after each character.
RunPlan PlanRun(const QString& text, const ExportRequest& request, const KeyingValues& keying,
                int letterPause);

// UTF-16 units of the text turned into the run's form at a time.
constexpr qsizetype RunPieceUnits = 64 * 1024;

template <class Key> void ForEachRunCharacter(const QString& boxText, qsizetype from, Key key) {
    for (qsizetype start = from; start < boxText.size();) {
        qsizetype end = std::min(start + RunPieceUnits, boxText.size());
        if (end < boxText.size() && boxText[end - 1].isHighSurrogate())
            ++end;
        for (char32_t letter : InputTextOf(boxText.sliced(start, end - start)))
            if (!key(start, letter))
                return;
        start = end;
    }
}
