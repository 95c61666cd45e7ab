/*
 * Computes dot and gap lengths in seconds: 20 words a minute gives 0.06, 0.18 and 0.42.
 */
#include "CodePace.h"

CodePace WpmPace(double wpm) {
    const double dot = 1.2 / wpm;
    return {dot, 3 * dot, 7 * dot};
}

CodePace FarnsworthPace(double overallWpm, double characterWpm) {
    const double s = overallWpm, c = characterWpm;
    const double added = (60 * c - 37.2 * s) / (s * c);
    return {1.2 / c, 3 * added / 19, 7 * added / 19};
}
