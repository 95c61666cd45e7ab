/*
 * Finds where a tone of known frequency starts and stops in a signal, and how steep its fastest
 * edges are. The signal is correlated with a cosine and a sine over a sliding window of about one
 * period, giving an amplitude envelope. Edges are then placed where that envelope crosses half its
 * peak, and timed between 10% and 90% of it. Positions and durations are in fractional frames.
 */
#include "ToneEdges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Where `envelope` crosses `level` between frames i - 1 and i, by linear interpolation.
double Crossing(const std::vector<double>& envelope, size_t i, double level) {
    const double a = envelope[i - 1];
    const double b = envelope[i];
    // With a = 0.2, b = 0.6, level = 0.5 and i = 10 this gives 9 + 0.3 / 0.4 = 9.75.
    return static_cast<double>(i - 1) + (b == a ? 0.0 : (level - a) / (b - a));
}

// The first crossing of `level` searching from frame `from` in direction `step`.
double FindCrossing(const std::vector<double>& envelope, size_t from, int step, double level) {
    for (auto i = static_cast<std::ptrdiff_t>(from);
         i > 0 && i < static_cast<std::ptrdiff_t>(envelope.size()); i += step) {
        const auto u = static_cast<size_t>(i);
        if ((envelope[u - 1] < level) != (envelope[u] < level))
            return Crossing(envelope, u, level);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

ToneEdges FindToneEdges(std::span<const float> signal, int rate, double toneHz) {
    const size_t n = signal.size();
    // Prefix sums of the in-phase and quadrature products.
    std::vector<double> sumI(n + 1, 0.0);
    // sumQ[b] - sumQ[a] is the sum over frames a to b - 1, so each window costs one subtraction
    // whatever its length.
    std::vector<double> sumQ(n + 1, 0.0);
    const double w = 2 * std::numbers::pi * toneHz / rate;
    for (size_t i = 0; i < n; ++i) {
        sumI[i + 1] = sumI[i] + signal[i] * std::cos(w * static_cast<double>(i));
        sumQ[i + 1] = sumQ[i] + signal[i] * std::sin(w * static_cast<double>(i));
    }
    // At a rate of 48000 and a 1000 Hz tone, half is 24 and the window spans 49 frames.
    const auto half = static_cast<size_t>(std::lround(rate / toneHz / 2));
    std::vector<double> envelope(n, 0.0);
    // Frames without a full window on both sides keep an envelope of 0.
    for (size_t i = half; i + half < n; ++i) {
        const double count = static_cast<double>(2 * half + 1);
        const double mi = (sumI[i + half + 1] - sumI[i - half]) / count;
        const double mq = (sumQ[i + half + 1] - sumQ[i - half]) / count;
        // A sine of amplitude A averages to a magnitude of about A / 2 here, hence the factor 2.
        envelope[i] = 2 * std::sqrt(mi * mi + mq * mq);
    }
    ToneEdges edges;
    const double amplitude = *std::max_element(envelope.begin(), envelope.end());
    if (amplitude <= 0)
        return edges;
    const double mid = amplitude / 2;
    edges.shortestRise = edges.shortestFall = std::numeric_limits<double>::infinity();
    bool on = false;
    for (size_t i = 1; i < n; ++i) {
        if (!on && envelope[i] >= mid) {
            on = true;
            edges.rises.push_back(Crossing(envelope, i, mid));
            const double low = FindCrossing(envelope, i, -1, 0.1 * amplitude);
            const double high = FindCrossing(envelope, i, 1, 0.9 * amplitude);
            // If either crossing was not found the difference is NaN, and std::min then keeps its
            // first argument, so that edge is ignored.
            edges.shortestRise = std::min(edges.shortestRise, high - low);
        } else if (on && envelope[i] < mid) {
            on = false;
            edges.falls.push_back(Crossing(envelope, i, mid));
            const double high = FindCrossing(envelope, i, -1, 0.9 * amplitude);
            const double low = FindCrossing(envelope, i, 1, 0.1 * amplitude);
            edges.shortestFall = std::min(edges.shortestFall, low - high);
        }
    }
    return edges;
}
