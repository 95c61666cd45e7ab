#pragma once

#include <span>
#include <vector>

// The keyed tones found in a recording: where each rises through and falls through
// half of the tone's amplitude, and its 10 %–90 % rise and fall times.
struct ToneEdges {
    std::vector<double> rises; // frames, fractional
    std::vector<double> falls; // frames, fractional
    double shortestRise = 0;   // frames
    double shortestFall = 0;   // frames
};

// Finds the tones of frequency `toneHz` in `signal` (mono, `rate` frames per second)
// from its envelope: the signal demodulated at the tone's frequency and averaged over
// one period, so edges are placed to a fraction of a frame.
ToneEdges FindToneEdges(std::span<const float> signal, int rate, double toneHz);
