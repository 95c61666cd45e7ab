#pragma once

#include "engine/CodeImage.h"
#include "platform/Colour.h"

#include <QString>
#include <memory>
#include <string>

class ToneOutput;

// Where a playback run stands, as its buttons show it.
enum class RunState { Idle, Playing, Paused };

// The tone a run keys: the output and the voice that holds the loaded tone.
struct RunTone {
    ToneOutput* output = nullptr; // none while the program plays silently
    int voice = -1;
};

// What a playback run reads and shows: the main window, or a test's stand-in.
class PlaybackView {
  public:
    virtual ~PlaybackView() = default;

    // The input text as the run walks it, as it stands now.
    virtual std::shared_ptr<const std::u32string> InputText() = 0;
    // The tone to key, or no output while the program plays silently.
    virtual RunTone Tone() = 0;

    // The buttons for `state`: Go while idle; Stop, and Pause or Resume, otherwise.
    virtual void ShowState(RunState state) = 0;
    // The run's status text. A progress text changes with every letter and is announced
    // at most once a second.
    virtual void ShowStatus(const QString& text, bool progress = false) = 0;

    // The output box: emptied at a run's start; the first `count` characters of `text`,
    // possibly a little later; brought up to date; its caret moved to the end.
    virtual void ClearPlayedText() = 0;
    virtual void ShowPlayedText(const std::shared_ptr<const std::u32string>& text,
                                size_t count) = 0;
    virtual void FlushPlayedText() = 0;
    virtual void MovePlayedCaretToEnd() = 0;

    // The code image: made afresh at a run's start, with the cursor at its first row; a
    // bar painted; after each letter the cursor moved on and followed (true when the row
    // is full), and a new row started below it.
    virtual void StartCodeImage(int width, const RowLayout& layout, Colour canvas) = 0;
    virtual void PaintBar(int x, int y, int width, int height, Colour colour) = 0;
    virtual bool AdvanceCodeCursor(const RunWidths& widths) = 0;
    virtual void WrapCodeRow(const RowLayout& layout, Colour canvas) = 0;
};
