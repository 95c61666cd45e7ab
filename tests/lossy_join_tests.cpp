// MP3 and Ogg Vorbis files encoded in short stretches by encoders of their own and
// joined: wherever the sound is silent, and so around every cut, the joined file decodes
// as quietly as one encoder of the whole sound.
#include "export/EncoderPool.h"
#include "export/Mp3Output.h"
#include "export/VorbisOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

// Morse at 25 wpm, as the export keys it: a 700 Hz tone at 0.7 of full scale whose
// edges rise and fall over 4 ms, dots of 48 ms. Each word is followed by a gap of 7 to
// 10 dots, so the tones' ends fall at every place in an encoder's frames.
std::vector<float> KeyedWords(int rate, int words) {
    const char* const codes[] = {".--. .- .-. .. ...", "-.-. --.-", "..... -. -.", "- . ... -"};
    const double dot = 0.048;
    std::vector<float> sound;
    const auto silence = [&](double seconds) {
        sound.resize(sound.size() + static_cast<size_t>(std::lround(seconds * rate)), 0.0f);
    };
    const auto tone = [&](double seconds) {
        const auto length = static_cast<size_t>(std::lround(seconds * rate));
        const double ramp = 0.004 * rate;
        for (size_t i = 0; i < length; ++i) {
            const auto at = static_cast<double>(i);
            const double edge =
                std::min({1.0, at / ramp, (static_cast<double>(length - 1) - at) / ramp});
            const double envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * edge);
            sound.push_back(static_cast<float>(0.7 * envelope *
                                               std::sin(2 * std::numbers::pi * 700.0 * at / rate)));
        }
    };
    silence(0.2);
    for (int word = 0; word < words; ++word) {
        for (const char* element = codes[word % std::size(codes)]; *element; ++element) {
            if (*element == ' ') {
                silence(2 * dot); // with the gap after the element, three dots
                continue;
            }
            tone(*element == '.' ? dot : 3 * dot);
            silence(dot);
        }
        silence((6 + word % 4) * dot);
    }
    return sound;
}

std::vector<float> Decode(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> samples(static_cast<size_t>(info.frames));
    samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames)));
    sf_close(file);
    return samples;
}

using OpenOutput = std::function<std::unique_ptr<SoundOutput>(
    const QString& path, int rate, EncoderPool& encoders, double stretchSeconds)>;

struct KindCase {
    const char* extension;
    OpenOutput open;
    // How much louder than one encoder's a silence of the joined file may decode. MP3's
    // stretches give back one encoder's frames but for the bit reservoir: within 0.001
    // (-60 dBFS). An Ogg stretch out of step with the one before is encoded again from a
    // little later in its silence, and the tones it codes anew ring a little differently
    // into the silences beside them: up to 0.007 at 11025 Hz, where libvorbis codes the
    // tone most coarsely, so within 0.01 (-40 dBFS).
    float noise;
};

const KindCase Mp3{"mp3",
                   [](const QString& path, int rate, EncoderPool& encoders, double stretch) {
                       return std::make_unique<Mp3Output>(path, rate, encoders, stretch);
                   },
                   0.001f};
const KindCase Ogg{"ogg",
                   [](const QString& path, int rate, EncoderPool& encoders, double stretch) {
                       return std::make_unique<VorbisOutput>(path, rate, encoders, stretch);
                   },
                   0.01f};

struct JoinCase {
    const KindCase* kind;
    int rate;
};

class JoinedStretchesTest : public testing::TestWithParam<JoinCase> {
  protected:
    // `sound` written through the kind's output in stretches of `stretchSeconds`, decoded.
    std::vector<float> EncodedAndDecoded(const std::vector<float>& sound, double stretchSeconds,
                                         const QString& name) {
        const JoinCase& c = GetParam();
        const QString path = QDir(folder.path()).filePath(name + "." + c.kind->extension);
        EncoderPool encoders(4);
        const std::unique_ptr<SoundOutput> output =
            c.kind->open(path, c.rate, encoders, stretchSeconds);
        // In the blocks the export renders, which end anywhere in a frame.
        constexpr size_t Block = 4000;
        for (size_t at = 0; at < sound.size(); at += Block)
            output->Write(std::span(sound).subspan(at, std::min(Block, sound.size() - at)));
        const std::unique_ptr<WatchedReplacement> file = output->Complete();
        EXPECT_EQ(static_cast<ReplaceOutcome>(file->File().Commit()), ReplaceOutcome::Replaced);
        return Decode(path);
    }

    QTemporaryDir folder;
};

// The loudest sample of `decoded` in each silence of `sound` of at least 20 ms, from
// its first silent sample to its last.
struct Silence {
    size_t from, to;
};
std::vector<Silence> SilencesOf(const std::vector<float>& sound, int rate) {
    std::vector<Silence> silences;
    const auto shortest = static_cast<size_t>(rate / 50);
    for (size_t at = 0; at < sound.size();) {
        const auto silent =
            std::find(sound.begin() + static_cast<std::ptrdiff_t>(at), sound.end(), 0.0f) -
            sound.begin();
        const auto sounding =
            std::find_if(sound.begin() + silent, sound.end(), [](float s) { return s != 0; }) -
            sound.begin();
        if (static_cast<size_t>(sounding - silent) >= shortest)
            silences.push_back({static_cast<size_t>(silent), static_cast<size_t>(sounding)});
        at = static_cast<size_t>(sounding);
    }
    return silences;
}

float PeakIn(const std::vector<float>& decoded, const Silence& silence) {
    float peak = 0;
    for (size_t i = silence.from; i < std::min(silence.to, decoded.size()); ++i)
        peak = std::max(peak, std::abs(decoded[i]));
    return peak;
}

// Forty seconds of words in stretches of a second: about thirty cuts, each in the
// silence after a word, against one encoder of the whole. Where the stretches overlap
// too little an encoder's frames end in sound it never saw and a join decodes with a
// burst (up to a quarter of full scale in MPEG-2.5's 576-sample frames); one encoder of
// the whole leaves under 0.01 there. A silence of the joined file may be louder than the
// whole's by the kind's coding noise, no more.
TEST_P(JoinedStretchesTest, DecodeAsQuietlyAsOneEncoderInEverySilence) {
    const int rate = GetParam().rate;
    const std::vector<float> sound = KeyedWords(rate, 60);
    const std::vector<float> joined = EncodedAndDecoded(sound, 1, "joined");
    const std::vector<float> whole = EncodedAndDecoded(sound, 1e6, "whole");
    ASSERT_EQ(joined.size(), sound.size());
    ASSERT_EQ(whole.size(), sound.size());
    const std::vector<Silence> silences = SilencesOf(sound, rate);
    ASSERT_GT(silences.size(), 100u);
    float worst = 0;
    size_t worstAt = 0;
    for (const Silence& silence : silences) {
        const float louder = PeakIn(joined, silence) - PeakIn(whole, silence);
        if (louder > worst) {
            worst = louder;
            worstAt = silence.from;
        }
    }
    EXPECT_LE(worst, GetParam().kind->noise) << "in the silence from sample " << worstAt;
}

std::vector<JoinCase> EveryRate(const KindCase& kind) {
    std::vector<JoinCase> cases;
    for (const int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        cases.push_back({&kind, rate});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Mp3, JoinedStretchesTest, testing::ValuesIn(EveryRate(Mp3)),
                         [](const auto& row) { return "At" + std::to_string(row.param.rate); });
INSTANTIATE_TEST_SUITE_P(Ogg, JoinedStretchesTest, testing::ValuesIn(EveryRate(Ogg)),
                         [](const auto& row) { return "At" + std::to_string(row.param.rate); });

} // namespace
