/*
 * Holds samples in one buffer and looks through them for exact zeros long enough to cut in.
 * Positions count from the buffer's start, so dropping samples moves the search's two marks back
 * with them. A cut that was found should be kept by the caller, since asking again before more
 * sound arrives can return nothing.
 */
#include "SilenceCuts.h"

#include <algorithm>

SilenceCuts::SilenceCuts(size_t step, size_t before, size_t after, size_t shortest)
    : step_(step), before_(before), after_(after), shortest_(shortest) {}

void SilenceCuts::Append(std::span<const float> samples) {
    waiting_.insert(waiting_.end(), samples.begin(), samples.end());
}

std::optional<size_t> SilenceCuts::FindCut() {
    while (searched_ < waiting_.size()) {
        // The first cut past the shortest stretch that the silence begun at silentFrom_
        // would leave silent on either side, were it long enough.
        const size_t cut = (std::max(silentFrom_ + before_, shortest_) + step_ - 1) / step_ * step_;
        // With step 4, before 0, after 6, shortest 10 and silence from 13, the cut is 16 and the
        // silence must last up to 22.
        const size_t end = std::min(waiting_.size(), cut + after_);
        const auto from = waiting_.begin() + static_cast<std::ptrdiff_t>(searched_);
        const auto to = waiting_.begin() + static_cast<std::ptrdiff_t>(end);
        const auto sounding = std::find_if(from, to, [](float sample) { return sample != 0; });
        if (sounding == to) {
            searched_ = end;
            // Silent so far, but without all of `after` the answer waits for more samples.
            return end == cut + after_ ? std::optional(cut) : std::nullopt;
        }
        searched_ = silentFrom_ = static_cast<size_t>(sounding - waiting_.begin()) + 1;
    }
    return std::nullopt;
}

std::optional<size_t> SilenceCuts::SilenceAfterSound(size_t from, size_t length) const {
    const auto silent = [](float sample) { return sample == 0; };
    // Silence already under way at `from` does not count: a sound has to come first.
    auto at = std::find_if_not(waiting_.begin() + static_cast<std::ptrdiff_t>(from), waiting_.end(),
                               silent);
    while (at != waiting_.end()) {
        const auto silence = std::find_if(at, waiting_.end(), silent);
        const auto sound = std::find_if_not(silence, waiting_.end(), silent);
        if (sound - silence >= static_cast<std::ptrdiff_t>(length))
            return static_cast<size_t>(silence - waiting_.begin()) + length;
        at = sound;
    }
    return std::nullopt;
}

void SilenceCuts::DropBefore(size_t cut) {
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(cut));
    // Stops at 0, as an unsigned mark before the cut would wrap round.
    searched_ -= std::min(searched_, cut);
    silentFrom_ -= std::min(silentFrom_, cut);
}

void SilenceCuts::Clear() {
    waiting_ = {};
    searched_ = silentFrom_ = 0;
}
