#pragma once

// Keying at a fixed speed, in seconds: a dash is three dots and the gap inside a letter
// one dot; the gaps between letters and between words are free to stretch.
struct CodePace {
    double dot = 0;
    double letterGap = 0;
    double wordGap = 0;
};

// PARIS timing at `wpm` words a minute: a dot of 1.2 / `wpm` s, letters three dots apart
// and words seven.
CodePace WpmPace(double wpm);

// Characters keyed at `characterWpm` and the gaps stretched so that the text goes at
// `overallWpm` (less than `characterWpm`): with ta = (60·C − 37.2·S) / (S·C) s, letters
// are 3·ta/19 apart and words 7·ta/19.
CodePace FarnsworthPace(double overallWpm, double characterWpm);
