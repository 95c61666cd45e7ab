// The mixer rendering offline: frame-exact placement, fades, pitch, volume, one-shot
// play, rewinding and headroom.
#include "sound/Mixer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr int Rate = 48000;

class MixerTest : public ::testing::Test {
protected:
    std::shared_ptr<Mixer> mixer =
        std::make_shared<Mixer>(Rate, 2, 0, std::make_unique<ExactFrameClock>(Rate, Clock::TimePoint()));

    // A mono 16-bit buffer at `rate` holding `samples`.
    std::shared_ptr<SoundBuffer> Buffer(const std::vector<std::int16_t>& samples, std::uint32_t rate = Rate) {
        BufferDescription d;
        d.flags = 234;
        d.bufferBytes = static_cast<std::uint32_t>(samples.size() * 2);
        d.format = {1, 1, rate, rate * 2, 2, 16, 0};
        return mixer->CreateBuffer(d, std::as_bytes(std::span(samples)));
    }

    static Clock::TimePoint AtFrame(std::int64_t frame) {
        return Clock::TimePoint(std::chrono::duration_cast<Clock::Duration>(
            std::chrono::duration<double>(static_cast<double>(frame) / Rate)));
    }

    // Renders `frames` frames in periods of 512 and returns the left channel.
    std::vector<float> Render(int frames) {
        std::vector<float> left;
        std::vector<float> period(512 * 2);
        for (int done = 0; done < frames; done += 512) {
            mixer->Render(period.data(), 512);
            for (int i = 0; i < 512 && done + i < frames; ++i) {
                left.push_back(period[static_cast<size_t>(2 * i)]);
                EXPECT_EQ(period[static_cast<size_t>(2 * i)], period[static_cast<size_t>(2 * i + 1)]);
            }
        }
        return left;
    }

    static int NonZero(const std::vector<float>& out) {
        return static_cast<int>(std::count_if(out.begin(), out.end(), [](float v) { return v != 0; }));
    }
};

const std::int16_t Half = 16384; // 0.5 of full scale

TEST_F(MixerTest, ATimedToneSoundsFromItsStartFrameToItsStopFramePlusTheFade) {
    for (auto [start, stop] : {std::pair<std::int64_t, std::int64_t>{1000, 5000}, {511, 513}, {2047, 9000}}) {
        mixer = std::make_shared<Mixer>(Rate, 2, 0, std::make_unique<ExactFrameClock>(Rate, Clock::TimePoint()));
        auto buffer = Buffer(std::vector<std::int16_t>(Rate, Half));
        buffer->Play(0, AtFrame(start));
        buffer->Stop(AtFrame(stop));
        const std::vector<float> out = Render(20000);
        const int fade = static_cast<int>(Mixer::FadeSeconds * Rate);
        EXPECT_EQ(out[static_cast<size_t>(start - 1)], 0.0f);
        EXPECT_EQ(out[static_cast<size_t>(start)], 0.5f);
        EXPECT_EQ(out[static_cast<size_t>(stop - 1)], 0.5f);
        EXPECT_NEAR(out[static_cast<size_t>(stop + fade / 2)], 0.25f, 1e-6) << "half amplitude mid-fade";
        EXPECT_EQ(NonZero(out), stop - start + fade);
        // The fade falls smoothly: no step larger than a raised cosine's steepest.
        for (std::int64_t i = stop; i < stop + fade; ++i)
            EXPECT_LT(std::fabs(out[static_cast<size_t>(i + 1)] - out[static_cast<size_t>(i)]), 0.5f * std::numbers::pi / fade);
    }
}

TEST_F(MixerTest, FrequencyScalesThePitch) {
    std::vector<std::int16_t> sine(Rate);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / Rate)));
    for (auto [frequency, heard] : {std::pair<std::uint32_t, int>{0, 1000}, {Rate / 2, 500}, {Rate * 2, 2000}}) {
        auto buffer = Buffer(sine);
        ASSERT_TRUE(buffer->SetFrequency(frequency));
        buffer->Play(0, std::nullopt);
        const std::vector<float> out = Render(Rate / 4);
        buffer->Stop(std::nullopt);
        Render(1024);
        int crossings = 0;
        for (size_t i = 1; i < out.size(); ++i)
            crossings += (out[i - 1] < 0) != (out[i] < 0);
        EXPECT_NEAR(crossings / 2.0 * 4, heard, heard * 0.01) << "played at " << frequency;
    }
}

TEST_F(MixerTest, VolumeInHundredthsOfADecibel) {
    auto buffer = Buffer(std::vector<std::int16_t>(Rate, Half));
    for (auto [volume, level] : {std::pair<int, float>{0, 0.5f}, {-3000, 0.5f * 0.0316228f}, {-600, 0.5f * 0.501187f}}) {
        ASSERT_TRUE(buffer->SetVolume(volume));
        buffer->Play(0, std::nullopt);
        const std::vector<float> out = Render(512);
        EXPECT_NEAR(out[400], level, 1e-5) << volume; // past the fade of the previous start
    }
    EXPECT_FALSE(buffer->SetVolume(1));
    EXPECT_FALSE(buffer->SetVolume(-10001));
}

TEST_F(MixerTest, OneShotSoundEndsByItselfAndStopRewinds) {
    std::vector<std::int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(100 + i * 30);
    auto buffer = Buffer(ramp);
    buffer->Play(0, AtFrame(100));
    std::vector<float> out = Render(4096);
    EXPECT_EQ(NonZero(out), 1000);
    EXPECT_FLOAT_EQ(out[100], 100 / 32768.0f) << "from the first sample";

    buffer->Play(0, AtFrame(4096 + 100));
    buffer->Stop(AtFrame(4096 + 300));
    buffer->Play(0, AtFrame(4096 + 1000));
    out = Render(2048);
    EXPECT_FLOAT_EQ(out[100], 100 / 32768.0f);
    EXPECT_FLOAT_EQ(out[1000], 100 / 32768.0f) << "a stopped sound restarts from its first sample";
}

TEST_F(MixerTest, ARestartDuringTheFadeStartsCleanly) {
    auto buffer = Buffer(std::vector<std::int16_t>(Rate, Half));
    buffer->Play(0, AtFrame(0));
    buffer->Stop(AtFrame(1000));
    buffer->Play(0, AtFrame(1010));
    const std::vector<float> out = Render(2048);
    // The old tone keeps fading underneath while the new one starts.
    EXPECT_GT(out[1010], 0.5f);
    EXPECT_LT(out[1010], 1.0f);
    EXPECT_FLOAT_EQ(out[1500], 0.5f);
}

TEST_F(MixerTest, TwoHundredFiftySixFullScaleSoundsClipWithoutOverflow) {
    std::vector<std::shared_ptr<SoundBuffer>> buffers;
    for (int i = 0; i < 256; ++i) {
        buffers.push_back(Buffer(std::vector<std::int16_t>(4096, i % 2 ? 32767 : -32768)));
        ASSERT_NE(buffers.back(), nullptr);
        buffers.back()->Play(0, std::nullopt);
    }
    const std::vector<float> out = Render(2048);
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::fabs(v), 1.0f);
    }
}

TEST_F(MixerTest, SamplesMissingFromALyingDataSizeAreSilenceThatCostsNoMemory) {
    // Declares 256 MB but holds 100 frames: a buffer of floats for the whole length
    // would take a gigabyte.
    const std::vector<std::int16_t> given(100, Half);
    BufferDescription d;
    d.bufferBytes = MaxBufferBytes - 1;
    d.format = {1, 1, Rate, Rate * 2, 2, 16, 0};
    auto buffer = mixer->CreateBuffer(d, std::as_bytes(std::span(given)));
    ASSERT_NE(buffer, nullptr);
    buffer->Play(0, AtFrame(0));
    const std::vector<float> out = Render(1024);
    EXPECT_EQ(NonZero(out), 100);
    EXPECT_EQ(out[99], 0.5f);
}

TEST_F(MixerTest, RefusesFormatsAndSizesTheDeviceCannotTake) {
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

} // namespace
