#pragma once

#include "platform/Bitmap.h"

#include <QImage>

// The Morse chart, drawn from the program's own alphabet so that chart and keying can
// never disagree: a ruled table headed "International Morse Code" of every letter, figure
// and sign with its code as dots and bars, in black, silver and grey on white.
// 644 × 348 pixels at a scale of 1.
inline constexpr int ChartWidth = 644;
inline constexpr int ChartHeight = 348;

// The chart drawn at `scale` device pixels a pixel (2 on a screen at 200 %), its device
// pixel ratio set to it, so that it is sharp at any scale rather than enlarged.
QImage DrawMorseChart(double scale);

// The chart picture as the program keeps it: 4 bits a pixel in the chart's 16 colours.
Bitmap MorseChartBitmap();
