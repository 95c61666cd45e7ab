/*
 * Draws the progress line over itself on standard error, skipping calls that come too soon after
 * the last drawing.
 */
#include "ExportProgress.h"

void ExportProgress::Update(long long done, double audioSeconds) {
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first call and the one that reaches the total pass regardless, so the line ends on the
    // final figures.
    if (shown_ && done < total_ && now - lastDrawn_ < std::chrono::milliseconds(100))
        return;
    lastDrawn_ = now;
    shown_ = true;
    // Tenths of a percent, truncated: a long text's line moves from its first minute.
    const long long permille = total_ > 0 ? done * 1000 / total_ : 1000;
    const auto seconds = static_cast<long long>(audioSeconds);
    // 1234 of 5000 characters gives 246, printed as 24.6%; 3725 seconds print as 1:02:05.
    std::fprintf(stderr, "\r%3lld.%lld%%  %lld of %lld characters  %lld:%02lld:%02lld of audio",
                 permille / 10, permille % 10, done, total_, seconds / 3600, seconds / 60 % 60,
                 seconds % 60);
    std::fflush(stderr);
}

void ExportProgress::End() {
    if (shown_)
        std::fputc('\n', stderr);
    shown_ = false;
}
