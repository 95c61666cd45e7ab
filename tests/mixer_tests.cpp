// The mixer rendering offline: frame-exact placement, late requests, schedules, fades,
// pitch, volume, one-shot play, duplicates, the request queue and the frame clocks.
#include "sound/Mixer.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int Rate = 48000;
constexpr int Period = 512;
const std::int16_t Half = 16384; // 0.5 of full scale

// A time `ms` after the clock's origin, on schedule `schedule`.
ScheduledTime At(double ms, std::uint64_t schedule = 1) {
    return {Clock::TimePoint(std::chrono::duration_cast<Clock::Duration>(
                std::chrono::duration<double, std::milli>(ms))),
            schedule};
}

Clock::Duration Ms(double ms) {
    return std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double, std::milli>(ms));
}

// A tone found in the output: its first frame and its length in frames, the fade
// excluded.
struct Tone {
    std::int64_t start;
    std::int64_t length;
    bool operator==(const Tone&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Tone& tone) {
    return out << "{" << tone.start << ", " << tone.length << "}";
}

class MixerTest : public ::testing::Test {
  protected:
    void MakeMixer(int latencyFrames = 0) {
        mixer = std::make_shared<Mixer>(
            Rate, 2, latencyFrames, std::make_unique<ExactFrameClock>(Rate, Clock::TimePoint()));
        left.clear();
    }

    // A mono 16-bit buffer at `rate` holding `samples`.
    std::shared_ptr<SoundBuffer> Buffer(const std::vector<std::int16_t>& samples,
                                        std::uint32_t rate = Rate) {
        BufferDescription d;
        d.flags = 234;
        d.bufferBytes = static_cast<std::uint32_t>(samples.size() * 2);
        d.format = {1, 1, rate, rate * 2, 2, 16, 0};
        return mixer->CreateBuffer(d, std::as_bytes(std::span(samples)));
    }
    std::shared_ptr<SoundBuffer> HalfScale() {
        return Buffer(std::vector<std::int16_t>(Rate, Half));
    }

    // Renders in periods until `frames` frames have been rendered in all, and returns
    // the left channel of everything rendered so far.
    const std::vector<float>& RenderTo(std::int64_t frames) {
        std::vector<float> period(Period * 2);
        while (mixer->RenderedFrames() < frames) {
            mixer->Render(period.data(), Period, Clock::TimePoint());
            for (int i = 0; i < Period; ++i) {
                left.push_back(period[static_cast<size_t>(2 * i)]);
                EXPECT_EQ(period[static_cast<size_t>(2 * i)],
                          period[static_cast<size_t>(2 * i + 1)]);
            }
        }
        return left;
    }

    // The tones of a half-scale sample: runs of frames at exactly 0.5. A stop's fade
    // starts at full gain, so a run is one frame longer than its tone.
    std::vector<Tone> Tones() const {
        std::vector<Tone> tones;
        for (size_t i = 0; i < left.size(); ++i) {
            if (left[i] == 0.5f && (i == 0 || left[i - 1] != 0.5f))
                tones.push_back({static_cast<std::int64_t>(i), -1});
            if (left[i] == 0.5f)
                ++tones.back().length;
        }
        return tones;
    }

    static int NonZero(const std::vector<float>& out) {
        return static_cast<int>(
            std::count_if(out.begin(), out.end(), [](float v) { return v != 0; }));
    }

    std::shared_ptr<Mixer> mixer;
    std::vector<float> left;
};

TEST_F(MixerTest, ATimedToneSoundsItsLengthFromItsFrameThenFadesAsARaisedCosine) {
    for (auto [start, length] :
         {std::pair<std::int64_t, std::int64_t>{1000, 4000}, {511, 2}, {2047, 7000}}) {
        SCOPED_TRACE(start);
        MakeMixer();
        auto buffer = HalfScale();
        buffer->Play(0, At(static_cast<double>(start) * 1000.0 / Rate),
                     Ms(static_cast<double>(length) * 1000.0 / Rate));
        const std::vector<float>& out = RenderTo(20000);
        const std::int64_t stop = start + length;
        const int fade = static_cast<int>(Mixer::FadeSeconds * Rate);
        EXPECT_EQ(Tones(), (std::vector<Tone>{{start, length}}));
        EXPECT_EQ(out[static_cast<size_t>(start - 1)], 0.0f);
        // The fade's shape: 0.5 (1 + cos(pi x)) of the level at x of its length.
        EXPECT_NEAR(out[static_cast<size_t>(stop + fade / 4)], 0.5f * 0.853553f, 1e-5);
        EXPECT_NEAR(out[static_cast<size_t>(stop + fade / 2)], 0.25f, 1e-5);
        EXPECT_NEAR(out[static_cast<size_t>(stop + 3 * fade / 4)], 0.5f * 0.146447f, 1e-5);
        EXPECT_EQ(NonZero(out), length + fade);
    }
}

TEST_F(MixerTest, ALateRequestMovesTheRestOfItsScheduleButNoLengthChanges) {
    // Three tones, 40, 40 and 100 ms long, starting at 0, 100 and 200 ms: frames 0,
    // 4800 and 9600 when on time. Each case sends A, then B and C, after rendering so far.
    struct Case {
        const char* name;
        std::int64_t renderedBeforeA;
        std::int64_t renderedBeforeBC;
        std::vector<std::int64_t> starts;
    };
    const std::vector<Case> cases = {
        {"on time", 0, 0, {0, 4800, 9600}},
        {"the first late: everything slips", 1024, 1024, {1024, 5824, 10624}},
        {"late in a gap: only that gap grows", 0, 5120, {0, 5120, 9920}},
        {"later than a whole tone", 0, 10240, {0, 10240, 15040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeMixer();
        auto buffer = HalfScale();
        RenderTo(c.renderedBeforeA);
        buffer->Play(0, At(0), Ms(40));
        RenderTo(c.renderedBeforeBC);
        buffer->Play(0, At(100), Ms(40));
        buffer->Play(0, At(200), Ms(100));
        RenderTo(30000);
        EXPECT_EQ(Tones(), (std::vector<Tone>{
                               {c.starts[0], 1920}, {c.starts[1], 1920}, {c.starts[2], 4800}}));
    }
}

TEST_F(MixerTest, ANewScheduleIsPlacedAfreshOnlyOnASilentVoice) {
    const int latency = 1000;
    struct Case {
        const char* name;
        std::int64_t secondAt; // ms, on a new schedule
        bool settingsFirst;    // the volume and pitch sent before the second play
        std::int64_t secondStart;
    };
    const std::vector<Case> cases = {
        // The first tone slipped to 3072 and has ended: the latency comes back down.
        {"after the first tone ended", 400, false, 400 * 48 + latency},
        {"after it ended, its volume and pitch sent first", 400, true, 400 * 48 + latency},
        // Still sounding: the new schedule keeps the old pace instead of shortening
        // the silence between them.
        {"while the first tone sounds", 240, false, 3072 + 240 * 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeMixer(latency);
        auto buffer = HalfScale();
        RenderTo(3072);
        buffer->Play(0, At(0, 1), Ms(200));
        RenderTo(c.secondAt * 48 + 512);
        if (c.settingsFirst) {
            buffer->SetVolume(0);
            buffer->SetFrequency(0);
        }
        buffer->Play(0, At(static_cast<double>(c.secondAt), 2), Ms(40));
        RenderTo(60000);
        const std::vector<Tone> tones = Tones();
        ASSERT_EQ(tones.size(), 2u);
        EXPECT_EQ(tones[0], (Tone{3072, 9600}));
        EXPECT_EQ(tones[1], (Tone{c.secondStart, 1920}));
    }
}

TEST_F(MixerTest, AScheduledMomentIsHeardWhereItsScheduleWasPlacedPlusTheOutputsDelay) {
    // Latency 960 frames (20 ms), and the output's delay after the mixer. A tone at 0 ms
    // is sent after `rendered` frames; the question is about 100 ms.
    struct Case {
        const char* name;
        std::int64_t rendered;
        bool placed; // rendered once more after the tone was sent
        std::uint64_t schedule;
        std::chrono::microseconds outputDelay;
        std::chrono::nanoseconds heardAfter;
    };
    const std::vector<Case> cases = {
        {"not yet placed: the least it can be", 0, false, 1, 11500us, 31500us},
        {"placed on time", 0, true, 1, 11500us, 31500us},
        // Placed at frame 1024, 21.333333 ms after its time.
        {"placed late: the rest of the schedule with it", 1024, true, 1, 11500us, 32833333ns},
        {"another schedule, not yet placed", 1024, true, 2, 11500us, 31500us},
        {"a sink far behind, as a wireless headset is", 0, true, 1, 200000us, 220000us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeMixer(960);
        mixer->SetOutputDelay(c.outputDelay);
        auto buffer = HalfScale();
        RenderTo(c.rendered);
        buffer->Play(0, At(0), Ms(40));
        if (c.placed)
            RenderTo(c.rendered + Period);
        EXPECT_EQ(buffer->HeardAt(At(100, c.schedule)), At(100).at + c.heardAfter);
    }
}

// A clock that learns as the stream plays: what a schedule placed before is heard after
// follows its latest answer.
TEST(MixerClock, AScheduleIsHeardWhereTheClockNowPutsItsFrames) {
    struct LearningClock : FrameClock {
        void PeriodStart(std::int64_t, int, Clock::TimePoint) override {}
        double FrameAt(Clock::TimePoint t) const override {
            return std::chrono::duration<double>(t - Clock::TimePoint()).count() * Rate - lag;
        }
        double lag = 0; // frames heard later than first thought
    };
    auto owned = std::make_unique<LearningClock>();
    LearningClock& clock = *owned;
    auto mixer = std::make_shared<Mixer>(Rate, 2, 960, std::move(owned));
    std::vector<std::int16_t> samples(Rate, Half);
    BufferDescription d;
    d.bufferBytes = Rate * 2;
    d.format = {1, 1, Rate, Rate * 2, 2, 16, 0};
    auto buffer = mixer->CreateBuffer(d, std::as_bytes(std::span(samples)));
    buffer->Play(0, At(0), Ms(40));
    mixer->Update(0);
    EXPECT_EQ(buffer->HeardAt(At(100)), At(100).at + Ms(20));
    // The stream turns out to play 480 frames later than the clock first said.
    clock.lag = 480;
    mixer->Update(0);
    EXPECT_EQ(buffer->HeardAt(At(100)), At(100).at + Ms(30));
}

TEST_F(MixerTest, UntimedRequestsComeAfterWhatTheVoiceHasScheduled) {
    MakeMixer();
    auto buffer = HalfScale();
    buffer->Play(0, At(10), Ms(20));
    // A volume sent now applies when the scheduled tone has ended, not during it, and
    // an untimed play follows that tone.
    buffer->SetVolume(-600);
    buffer->Play(0, std::nullopt, Ms(10));
    RenderTo(4096);
    EXPECT_EQ(left[479], 0.0f);
    EXPECT_EQ(left[1439], 0.5f);
    EXPECT_NEAR(left[1440 + 400], 0.5f * 0.501187f, 1e-5);
    EXPECT_EQ(left[1920 + 300], 0.0f);
}

TEST_F(MixerTest, StopSilencesAtOnceAndCancelsWhatWasScheduled) {
    MakeMixer();
    auto buffer = HalfScale();
    buffer->Play(0, At(0), Ms(100));
    buffer->Play(0, At(200), Ms(100));
    RenderTo(1024);
    ASSERT_TRUE(buffer->Stop());
    RenderTo(20000);
    EXPECT_EQ(Tones(), (std::vector<Tone>{{0, 1024}}));
}

TEST_F(MixerTest, ACancelDropsThePlaysFromItsTimeOnAndLeavesWhatComesBefore) {
    // A at 0 ms and B at 100 ms, 40 ms each, C at 200 ms for 100 ms: frames 0, 4800 and
    // 9600. Each case cancels from a time, after rendering so far, and may send a
    // 20 ms tone for that time again.
    struct Case {
        const char* name;
        std::int64_t renderedBefore;
        ScheduledTime from;
        bool sendAgain;
        std::vector<Tone> tones;
    };
    const std::vector<Case> cases = {
        {"from B, sent again in its place", 1024, At(100), true, {{0, 1920}, {4800, 960}}},
        {"from C: A and B stay", 1024, At(200), false, {{0, 1920}, {4800, 1920}}},
        {"B already sounds: it falls silent", 5120, At(100), false, {{0, 1920}, {4800, 320}}},
        {"another schedule's time cancels nothing",
         1024,
         At(100, 2),
         false,
         {{0, 1920}, {4800, 1920}, {9600, 4800}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeMixer();
        auto buffer = HalfScale();
        buffer->Play(0, At(0), Ms(40));
        buffer->Play(0, At(100), Ms(40));
        buffer->Play(0, At(200), Ms(100));
        RenderTo(c.renderedBefore);
        ASSERT_TRUE(buffer->CancelFrom(c.from));
        if (c.sendAgain)
            buffer->Play(0, c.from, Ms(20));
        RenderTo(30000);
        EXPECT_EQ(Tones(), c.tones);
        EXPECT_TRUE(mixer->Idle()) << "every request applied or dropped";
    }
}

TEST_F(MixerTest, FrequencyScalesThePitch) {
    MakeMixer();
    std::vector<std::int16_t> sine(Rate);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<std::int16_t>(std::lround(
            10000 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / Rate)));
    for (auto [frequency, heard] :
         {std::pair<std::uint32_t, int>{0, 1000}, {Rate / 2, 500}, {Rate * 2, 2000}}) {
        auto buffer = Buffer(sine);
        ASSERT_TRUE(buffer->SetFrequency(frequency));
        buffer->Play(0, std::nullopt, std::nullopt);
        const size_t from = left.size();
        RenderTo(mixer->RenderedFrames() + Rate / 4);
        buffer->Stop();
        int crossings = 0;
        for (size_t i = from + 1; i < from + Rate / 4; ++i)
            crossings += (left[i - 1] < 0) != (left[i] < 0);
        RenderTo(mixer->RenderedFrames() + 1024);
        EXPECT_NEAR(crossings / 2.0 * 4, heard, heard * 0.01) << "played at " << frequency;
    }
}

TEST_F(MixerTest, VolumeInHundredthsOfADecibel) {
    MakeMixer();
    auto buffer = HalfScale();
    for (auto [volume, level] :
         {std::pair<int, float>{0, 0.5f}, {-3000, 0.5f * 0.0316228f}, {-600, 0.5f * 0.501187f}}) {
        ASSERT_TRUE(buffer->SetVolume(volume));
        buffer->Play(0, std::nullopt, std::nullopt);
        RenderTo(mixer->RenderedFrames() + Period);
        EXPECT_NEAR(left[left.size() - 100], level, 1e-5)
            << volume; // past the fade of the previous start
    }
    EXPECT_FALSE(buffer->SetVolume(1));
    EXPECT_FALSE(buffer->SetVolume(-10001));
}

TEST_F(MixerTest, OneShotSoundEndsByItselfAndEveryPlayStartsFromTheFirstSample) {
    MakeMixer();
    std::vector<std::int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(100 + i * 30);
    auto buffer = Buffer(ramp);
    buffer->Play(0, At(100.0 / 48), std::nullopt);
    RenderTo(4096);
    EXPECT_EQ(NonZero(left), 1000);
    EXPECT_FLOAT_EQ(left[100], 100 / 32768.0f) << "from the first sample";

    buffer->Play(0, At((4096 + 100) / 48.0), Ms(200 / 48.0));
    buffer->Play(0, At((4096 + 1000) / 48.0), std::nullopt);
    RenderTo(4096 + 2048);
    EXPECT_FLOAT_EQ(left[4096 + 100], 100 / 32768.0f);
    EXPECT_FLOAT_EQ(left[4096 + 1000], 100 / 32768.0f)
        << "a stopped sound restarts from its first sample";
}

TEST_F(MixerTest, ARestartDuringTheFadeStartsCleanly) {
    MakeMixer();
    auto buffer = HalfScale();
    buffer->Play(0, At(0), Ms(1000 / 48.0));
    buffer->Play(0, At(1010 / 48.0), std::nullopt);
    RenderTo(2048);
    // The old tone keeps fading underneath while the new one starts.
    EXPECT_GT(left[1010], 0.5f);
    EXPECT_LT(left[1010], 1.0f);
    EXPECT_FLOAT_EQ(left[1500], 0.5f);
}

TEST_F(MixerTest, ADuplicatePlaysTheSameSamplesWithoutCuttingTheOriginal) {
    MakeMixer();
    auto buffer = HalfScale();
    auto duplicate = buffer->Duplicate();
    ASSERT_NE(duplicate, nullptr);
    buffer->Play(0, At(0), Ms(100));
    duplicate->Play(0, At(20), Ms(40));
    RenderTo(8192);
    EXPECT_EQ(left[2000], 1.0f) << "both sound together";
    EXPECT_EQ(left[4000], 0.5f) << "the original goes on after the duplicate stopped";
    EXPECT_EQ(left[4800], 0.5f);
    EXPECT_EQ(left[5200], 0.0f);
}

TEST_F(MixerTest, RequestsReachTheirOwnBufferWhenOthersAreReleased) {
    MakeMixer();
    auto first = Buffer(std::vector<std::int16_t>(Rate, 1000));
    auto second = Buffer(std::vector<std::int16_t>(Rate, 2000));
    auto third = Buffer(std::vector<std::int16_t>(Rate, 3000));
    first.reset();
    third->Play(0, std::nullopt, std::nullopt);
    RenderTo(1024);
    EXPECT_FLOAT_EQ(left[600], 3000 / 32768.0f);
    second.reset();
    third->Stop();
    third->Play(0, std::nullopt, std::nullopt);
    RenderTo(2048);
    EXPECT_FLOAT_EQ(left[1600], 3000 / 32768.0f);
}

TEST_F(MixerTest, AFullQueueFailsTheRequestThatWouldOverfillIt) {
    MakeMixer();
    auto buffer = HalfScale();
    // Requests scheduled far ahead stay outstanding until they are due.
    for (size_t i = 0; i < Mixer::MaxRequests; ++i)
        ASSERT_TRUE(buffer->SetVolume(0)) << i;
    EXPECT_FALSE(buffer->Play(0, std::nullopt, std::nullopt));
    EXPECT_FALSE(buffer->SetFrequency(1000));
    EXPECT_FALSE(buffer->Stop());
    EXPECT_FALSE(mixer->Idle());
    RenderTo(Period);
    EXPECT_TRUE(buffer->Play(0, std::nullopt, Ms(1)));
    RenderTo(2 * Period);
    EXPECT_TRUE(mixer->Idle());
}

TEST_F(MixerTest, TwoHundredFiftySixFullScaleSoundsClipWithoutOverflow) {
    MakeMixer();
    std::vector<std::shared_ptr<SoundBuffer>> buffers;
    for (int i = 0; i < 256; ++i) {
        buffers.push_back(Buffer(std::vector<std::int16_t>(4096, i % 2 ? 32767 : -32768)));
        ASSERT_NE(buffers.back(), nullptr);
        buffers.back()->Play(0, std::nullopt, std::nullopt);
    }
    for (float v : RenderTo(2048)) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::fabs(v), 1.0f);
    }
}

TEST_F(MixerTest, SamplesMissingFromALyingDataSizeAreSilenceThatCostsNoMemory) {
    MakeMixer();
    // Declares 256 MB but holds 100 frames: a buffer of floats for the whole length
    // would take a gigabyte.
    const std::vector<std::int16_t> given(100, Half);
    BufferDescription d;
    d.bufferBytes = MaxBufferBytes - 1;
    d.format = {1, 1, Rate, Rate * 2, 2, 16, 0};
    auto buffer = mixer->CreateBuffer(d, std::as_bytes(std::span(given)));
    ASSERT_NE(buffer, nullptr);
    buffer->Play(0, At(0), std::nullopt);
    RenderTo(1024);
    EXPECT_EQ(NonZero(left), 100);
    EXPECT_EQ(left[99], 0.5f);
}

TEST_F(MixerTest, RefusesFormatsAndSizesTheDeviceCannotTake) {
    MakeMixer();
    BufferDescription d;
    d.bufferBytes = 2;
    d.format = {1, 1, Rate, Rate * 2, 2, 16, 0};
    EXPECT_EQ(mixer->CreateBuffer(d, {}), nullptr) << "below 4 bytes";
    d.bufferBytes = 100;
    d.format.bitsPerSample = 12;
    EXPECT_EQ(mixer->CreateBuffer(d, {}), nullptr);
    d.format = {1, 0, Rate, 0, 0, 16, 0};
    EXPECT_EQ(mixer->CreateBuffer(d, {}), nullptr);
}

TEST_F(MixerTest, SkippedFramesKeepASchedulePlacedBeforeAClosedStreamInStep) {
    MakeMixer();
    auto buffer = HalfScale();
    buffer->Play(0, At(0), Ms(10));
    RenderTo(1024);
    // The stream is closed for 500 ms: the schedule's next tone is still on its frame.
    mixer->SkipFrames(24000);
    left.resize(25024, 0.0f);
    buffer->Play(0, At(600), Ms(10));
    RenderTo(40000);
    EXPECT_EQ(Tones(), (std::vector<Tone>{{0, 480}, {28800, 480}}));
}

// An output that writes far ahead and takes back what it has not yet played: what it
// ends with is sample for sample what an output that took the requests only when they
// were due would have played, and only the frames the requests change are written again.
TEST_F(MixerTest, SoundWrittenAheadIsTakenBackFromTheFirstFrameARequestChanges) {
    // A and B at 0 and 100 ms, 40 ms each; written ahead to frame 12000 (250 ms), then
    // the output can replace from frame 3000 on, and a case's requests arrive.
    struct Case {
        const char* name;
        std::function<void(SoundBuffer&)> send;
        std::int64_t rewrittenFrom;
    };
    const std::vector<Case> cases = {
        {"nothing new: nothing is written again", [](SoundBuffer&) {}, 12000},
        {"a stop, while A sounds", [](SoundBuffer& b) { b.Stop(); }, 3000},
        {"the next tone sent ahead, into silence already written",
         [](SoundBuffer& b) { b.Play(0, At(200), Ms(40)); }, 9600},
        {"B cancelled and sent again shorter",
         [](SoundBuffer& b) {
             b.CancelFrom(At(100));
             b.Play(0, At(100), Ms(20));
         },
         4800},
        {"a cancel of A, which sounds already: it falls silent where it can",
         [](SoundBuffer& b) { b.CancelFrom(At(0)); }, 3000},
        {"a new schedule, as a resume sends", [](SoundBuffer& b) { b.Play(0, At(0, 2), Ms(40)); },
         3000},
        // The volume waits for B's end.
        {"a quieter tone sent ahead",
         [](SoundBuffer& b) {
             b.SetVolume(-600);
             b.Play(0, At(200), Ms(40));
         },
         6720},
    };
    constexpr std::int64_t Replaceable = 3000;
    constexpr std::int64_t Ahead = 12000;
    constexpr std::int64_t End = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What a pull output plays: the requests arrive when frame 3000 is due.
        MakeMixer();
        auto reference = HalfScale();
        reference->Play(0, At(0), Ms(40));
        reference->Play(0, At(100), Ms(40));
        RenderTo(Replaceable);
        c.send(*reference);
        const std::vector<float> expected = RenderTo(End);

        MakeMixer();
        auto buffer = HalfScale();
        buffer->Play(0, At(0), Ms(40));
        buffer->Play(0, At(100), Ms(40));
        std::vector<float> written(static_cast<size_t>(End) * 2);
        const auto write = [&](std::int64_t from, std::int64_t to) {
            EXPECT_EQ(mixer->RenderedFrames(), from);
            mixer->Mix(written.data() + from * 2, static_cast<int>(to - from));
        };
        write(mixer->Update(0), Ahead);
        c.send(*buffer);
        const std::int64_t from = mixer->Update(Replaceable);
        EXPECT_EQ(from, c.rewrittenFrom);
        write(from, End);
        for (std::int64_t i = 0; i < End; ++i)
            ASSERT_EQ(written[static_cast<size_t>(i * 2)], expected[static_cast<size_t>(i)])
                << "at frame " << i;
    }
}

TEST_F(MixerTest, NothingBeforeWhatTheOutputHasPlayedIsTakenBack) {
    MakeMixer();
    auto buffer = HalfScale();
    buffer->Play(0, At(0), Ms(100));
    std::vector<float> out(8000 * 2);
    mixer->Update(0);
    mixer->Mix(out.data(), 8000);
    // The output has played to frame 2000: a stop there, and a later, smaller figure
    // moves nothing back before it.
    mixer->Update(2000);
    buffer->Stop();
    EXPECT_EQ(mixer->Update(1000), 2000);
    // A figure past what was written places requests at the end of it.
    mixer->Mix(out.data(), 6000);
    buffer->Play(0, std::nullopt, Ms(10));
    EXPECT_EQ(mixer->Update(20000), 8000);
}

// The window thread sends while the audio thread renders, as fast as each can.
TEST(MixerThreads, ConcurrentRequestsAreNeitherLostNorMergedNorShortened) {
    auto mixer = std::make_shared<Mixer>(
        Rate, 2, 0, std::make_unique<ExactFrameClock>(Rate, Clock::TimePoint()));
    BufferDescription d;
    d.bufferBytes = Rate * 2;
    d.format = {1, 1, Rate, Rate * 2, 2, 16, 0};
    const std::vector<std::int16_t> samples(Rate, Half);
    auto buffer = mixer->CreateBuffer(d, std::as_bytes(std::span(samples)));
    std::atomic<bool> done{false};
    std::vector<float> left;
    std::thread audio([&] {
        std::vector<float> period(Period * 2);
        while (!done.load()) {
            mixer->Render(period.data(), Period, Clock::TimePoint());
            for (int i = 0; i < Period; ++i)
                left.push_back(period[static_cast<size_t>(2 * i)]);
        }
    });
    const int tones = 2000;
    for (int i = 0; i < tones; ++i) {
        // Rendering races ahead, so most requests come late and slip.
        while (!buffer->Play(0, At(8.0 * i), Ms(1)))
            std::this_thread::yield();
    }
    while (!mixer->Idle())
        std::this_thread::yield();
    done = true;
    audio.join();
    int found = 0;
    std::int64_t run = 0;
    for (float v : left) {
        if (v == 0.5f) {
            ++run;
        } else if (run > 0) {
            EXPECT_EQ(run, 49) << "tone " << found; // 48 frames, and the fade's first
            ++found;
            run = 0;
        }
    }
    EXPECT_EQ(found, tones);
}

TEST(SpscQueueThreads, EveryItemArrivesOnceAndInOrder) {
    SpscQueue<std::uint64_t, 64> queue;
    const std::uint64_t count = 200000;
    std::thread producer([&] {
        for (std::uint64_t i = 1; i <= count; ++i) {
            while (!queue.Push(i))
                std::this_thread::yield();
        }
    });
    std::uint64_t expected = 1;
    while (expected <= count) {
        if (std::optional<std::uint64_t> item = queue.Pop()) {
            ASSERT_EQ(*item, expected);
            ++expected;
        }
    }
    producer.join();
    EXPECT_FALSE(queue.Pop().has_value());
}

// Feeds the loop the times at which a stream of `rate` frames per second, in periods
// of `period` frames, asks for frames, with jitter; checks where it says frames play.
class DllFrameClockTest : public ::testing::Test {
  protected:
    static constexpr int period = 1024;
    // The true time the stream asks for the period starting at `first`.
    Clock::TimePoint TrueTime(std::int64_t frame) const {
        return origin + Ms(static_cast<double>(frame) * 1000.0 / trueRate);
    }
    void Feed(int periods, double jitterMs) {
        std::uniform_real_distribution<double> jitter(-jitterMs, jitterMs);
        for (int i = 0; i < periods; ++i) {
            clock.PeriodStart(first, period, TrueTime(first) + Ms(jitter(random)));
            first += period;
        }
    }
    // The largest error, in ms, of where the loop places the frames of the last period.
    double Error() const {
        double worst = 0;
        for (std::int64_t f = first - period; f <= first; f += period / 4)
            worst = std::max(worst, std::fabs(clock.FrameAt(TrueTime(f)) - static_cast<double>(f)) *
                                        1000.0 / Rate);
        return worst;
    }

    double trueRate = Rate * (1 + 60e-6); // a device clock 60 ppm fast
    DllFrameClock clock{Rate};
    Clock::TimePoint origin{};
    std::int64_t first = 0;
    std::mt19937 random{7};
};

TEST_F(DllFrameClockTest, JitteredPeriodsAreSmoothedAndAFastDeviceIsFollowed) {
    Feed(3000, 3.0); // about a minute, each period up to 3 ms early or late
    EXPECT_LT(Error(), 0.75);
}

TEST_F(DllFrameClockTest, AStalledStreamStartsTheLoopAfreshAndItLocksAgain) {
    Feed(1000, 2.0);
    // The stream stops for a second, then asks again: frames go on, time jumped.
    origin += 1s;
    clock.PeriodStart(first, period, TrueTime(first));
    EXPECT_DOUBLE_EQ(clock.FrameAt(TrueTime(first)), static_cast<double>(first))
        << "no jump from the stall";
    first += period;
    Feed(1000, 2.0);
    EXPECT_LT(Error(), 0.5);
    Feed(1, 0);
}

// A graph that hands its sink a quantum of the stream at each cycle's start: the read
// index then stands a quantum past the first frame of that cycle, which is heard at the
// cycle's start, and the frames heard run on at the rate over the cycle.
struct QuantumGraph {
    static constexpr int quantum = 1024;
    double stalledMs = 0; // a stall of the stream this long, from `stallAtMs`
    double stallAtMs = 1e9;

    // The stream's own time at `ms`: frames heard, the stall taken out.
    double StreamMs(double ms) const {
        return ms < stallAtMs ? ms : std::max(stallAtMs, ms - stalledMs);
    }
    double Heard(double ms) const { return StreamMs(ms) * Rate / 1000; }
    double ReadIndex(double ms) const { return (std::floor(Heard(ms) / quantum) + 1) * quantum; }
};

TEST(ReadIndexEnvelope, ReportsFromAroundTheCycleFindTheFrameHeardNeverBehindIt) {
    struct Case {
        double everyMs; // reports this far apart, each up to 2 ms early or late
        double afterMs; // by then the estimate is within...
        double withinMs;
    };
    const Case cases[] = {{10, 100, 3.0}, {10, 1000, 2.0}, {100, 1000, 5.0}, {7, 300, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.everyMs);
        const QuantumGraph graph;
        ReadIndexEnvelope envelope(Rate);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> jitter(-2, 2);
        double worstAfter = 0;
        for (double ms = 0.5; ms < 3000; ms += c.everyMs + jitter(random)) {
            envelope.Add(At(ms).at, graph.ReadIndex(ms));
            // Between reports, where the estimate runs on.
            for (double t = ms; t < ms + c.everyMs; t += 1) {
                const double error = (envelope.FrameAt(At(t).at) - graph.Heard(t)) * 1000 / Rate;
                ASSERT_GE(error, -1e-6) << "behind the frame heard at " << t << " ms";
                ASSERT_LE(error, QuantumGraph::quantum * 1000.0 / Rate + 1e-6) << t << " ms";
                if (t >= c.afterMs)
                    worstAfter = std::max(worstAfter, error);
            }
        }
        EXPECT_LT(worstAfter, c.withinMs);
    }
}

TEST(ReadIndexEnvelope, AStallIsTakenAtOnceAndAnOldReportStopsBoundingAfterTheWindow) {
    QuantumGraph graph;
    graph.stallAtMs = 500;
    graph.stalledMs = 300;
    ReadIndexEnvelope envelope(Rate);
    for (double ms = 3; ms < 1000; ms += 7.3)
        envelope.Add(At(ms).at, graph.ReadIndex(ms));
    // The first report after the stall already put the estimate back on the stream.
    const double error = (envelope.FrameAt(At(1000).at) - graph.Heard(1000)) * 1000 / Rate;
    EXPECT_GE(error, 0);
    EXPECT_LT(error, 2.0);

    // A report that once found the stream far behind bounds nothing a window later.
    ReadIndexEnvelope jumped(Rate);
    jumped.Add(At(0).at, 0);
    const double late = ReadIndexEnvelope::Window.count() + 1.0;
    jumped.Add(At(late).at, 2 * Rate); // the stream moved on two seconds meanwhile
    EXPECT_DOUBLE_EQ(jumped.FrameAt(At(late).at), 2.0 * Rate);
    EXPECT_FALSE(jumped.Empty());
    jumped.Reset();
    EXPECT_TRUE(jumped.Empty());
}

} // namespace
