#include "FrameClock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double Seconds(Clock::TimePoint t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The loop's bandwidth narrows from this to the configured one over its first periods;
// for long periods it starts lower, since a loop is stable only well below the rate at
// which it is updated.
constexpr double StartBandwidth = 8.0;
constexpr double StartBandwidthPerUpdateRate = 1.0 / 16;
constexpr int NarrowingPeriods = 400;
constexpr double ResetPeriods = 20;

} // namespace

DllFrameClock::DllFrameClock(int rate, double bandwidth) : rate_(rate), bandwidth_(bandwidth) {}

void DllFrameClock::Reset(double now, int frames) {
    e2_ = static_cast<double>(frames) / rate_;
    t0_ = now;
    t1_ = now + e2_;
    periodsSinceReset_ = 0;
    startBandwidth_ = std::min(StartBandwidth, StartBandwidthPerUpdateRate / e2_);
    SetBandwidth(startBandwidth_);
    started_ = true;
}

void DllFrameClock::SetBandwidth(double hertz) {
    const double omega = 2 * std::numbers::pi * hertz * e2_;
    b_ = std::numbers::sqrt2 * omega;
    c_ = omega * omega;
}

void DllFrameClock::PeriodStart(std::int64_t first, int frames, Clock::TimePoint time) {
    const double now = Seconds(time);
    const bool contiguous = first == periodFirst_ + periodFrames_ && frames == periodFrames_;
    const double error = now - t1_;
    // A stall of many periods (a paused or starved stream) starts the loop afresh.
    if (!started_ || !contiguous || std::fabs(error) > ResetPeriods * e2_) {
        Reset(now, frames);
    } else {
        t0_ = t1_;
        t1_ += b_ * error + e2_;
        e2_ += c_ * error;
        if (periodsSinceReset_ < NarrowingPeriods) {
            ++periodsSinceReset_;
            // Geometric narrowing keeps the loop locked while it slows down.
            const double progress = static_cast<double>(periodsSinceReset_) / NarrowingPeriods;
            SetBandwidth(startBandwidth_ * std::pow(bandwidth_ / startBandwidth_, progress));
        }
    }
    periodFirst_ = first;
    periodFrames_ = frames;
}

double DllFrameClock::FrameAt(Clock::TimePoint t) const {
    const double period = t1_ - t0_;
    if (!started_ || period <= 0)
        return static_cast<double>(periodFirst_);
    return static_cast<double>(periodFirst_) + (Seconds(t) - t0_) / period * periodFrames_;
}

void ReadIndexEnvelope::Add(Clock::TimePoint t, double frame) {
    while (count_ > 0 && (count_ == reports_.size() || t - reports_[first_].t > Window)) {
        first_ = (first_ + 1) % reports_.size();
        --count_;
    }
    reports_[(first_ + count_) % reports_.size()] = {t, frame};
    ++count_;
}

double ReadIndexEnvelope::FrameAt(Clock::TimePoint t) const {
    double least = INFINITY;
    for (std::size_t i = 0; i < count_; ++i) {
        const Report& report = reports_[(first_ + i) % reports_.size()];
        least = std::min(least, report.frame +
                                    std::chrono::duration<double>(t - report.t).count() * rate_);
    }
    return least;
}
