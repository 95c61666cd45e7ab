// The WAV reader and the sound output's voices over files built by the tests.
#include "support/WaveBuilder.h"

#include "sound/ToneOutput.h"
#include "sound/WaveFile.h"

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Exercises WAV parsing, loading into a mixer buffer and voice handling with files put together in
// memory by WaveBuilder. Bytes go through Write to a file on disk, and Read loads that file with
// the mixer of the output opened in SetUp; only the declared-size test also parses the bytes
// directly. Google Test makes a new fixture for each test, so voice numbers count from 0 again,
// and within a test they depend on the loads before.
class WaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string reason;
        output = ToneOutput::Open({}, reason);
        // A fatal failure in SetUp keeps the test body from running, so Read and the tests can use
        // `output` without a null check.
        ASSERT_NE(output, nullptr) << "SDL's dummy driver: " << reason;
    }
    std::optional<WaveBuffer> Read(const Bytes& file) {
        return ReadWaveBuffer(Write(file), 224, &output->Device().GetMixer());
    }

    // Each call overwrites the same test.wav, so a path returned earlier then names the new
    // contents. The stream is a temporary that closes at the end of its statement, which writes
    // the bytes out before the path reaches a reader.
    std::string Write(const Bytes& bytes) {
        const std::string path = (dir.path() + "/test.wav").toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<ToneOutput> output;
};

const Bytes Pcm = WaveBuilder::Format(1, 1, 11025, 16);

TEST_F(WaveFileTest, LoadsOrRefusesEachKindOfFile) {
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
        std::uint32_t dataSize = 0;
    };
    // 100 samples of 2 bytes give the 200 expected below. The short data chunk declares 400 over
    // the same bytes, and there the declared figure is what must come back.
    const Bytes data = WaveBuilder::Samples16(100);
    Bytes fmt18 = Pcm;
    fmt18.push_back(0);
    fmt18.push_back(0);
    const std::vector<Case> cases = {
        {"standard 44-byte header", WaveBuilder().Chunk("fmt ", Pcm).Chunk("data", data).File(),
         true, 200},
        {"LIST and fact around",
         WaveBuilder()
             .Chunk("LIST", Bytes(10, 7))
             .Chunk("fmt ", Pcm)
             .Chunk("fact", Bytes(4, 1))
             .Chunk("data", data)
             .Chunk("LIST", Bytes(6, 2))
             .File(),
         true, 200},
        {"odd chunks with pad bytes",
         WaveBuilder()
             .Chunk("junk", Bytes(3, 9))
             .Chunk("fmt ", Pcm)
             .Chunk("odd ", Bytes(5, 1))
             .Chunk("data", data)
             .File(),
         true, 200},
        {"18-byte format body", WaveBuilder().Chunk("fmt ", fmt18).Chunk("data", data).File(), true,
         200},
        {"wrong average bytes",
         WaveBuilder()
             .Chunk("fmt ", WaveBuilder::Format(1, 1, 11025, 16, 12345))
             .Chunk("data", data)
             .File(),
         true, 200},
        {"stereo 8-bit",
         WaveBuilder()
             .Chunk("fmt ", WaveBuilder::Format(1, 2, 22050, 8))
             .Chunk("data", data)
             .File(),
         true, 200},
        {"short data chunk",
         WaveBuilder().Chunk("fmt ", Pcm).ChunkDeclaring("data", 400, data).File(), true, 400},
        {"no fmt", WaveBuilder().Chunk("data", data).File(), false},
        {"no data", WaveBuilder().Chunk("fmt ", Pcm).File(), false},
        {"data before fmt", WaveBuilder().Chunk("data", data).Chunk("fmt ", Pcm).File(), false},
        {"extensible format",
         WaveBuilder()
             .Chunk("fmt ", WaveBuilder::Format(65534, 1, 11025, 16))
             .Chunk("data", data)
             .File(),
         false},
        {"truncated format body", WaveBuilder().ChunkDeclaring("fmt ", 16, Bytes(10, 1)).File(),
         false},
        {"zero-byte data", WaveBuilder().Chunk("fmt ", Pcm).Chunk("data", {}).File(), false},
        {"not WAVE", WaveBuilder().Chunk("fmt ", Pcm).Chunk("data", data).File("AVI "), false},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
        {"empty", Bytes{}, false},
        {"data size beyond any buffer",
         WaveBuilder().Chunk("fmt ", Pcm).ChunkDeclaring("data", 0xFFFFFFF0u, data).File(), false},
        {"rate the device refuses",
         WaveBuilder().Chunk("fmt ", WaveBuilder::Format(1, 1, 50, 16)).Chunk("data", data).File(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WaveBuffer> loaded = Read(c.file);
        ASSERT_EQ(loaded.has_value(), c.loads);
        if (loaded) {
            EXPECT_NE(loaded->buffer, nullptr);
            EXPECT_EQ(loaded->dataSize, c.dataSize);
        }
    }
}

TEST_F(WaveFileTest, ALyingDataSizeIsNeitherAllocatedNorRead) {
    // 144 bytes declaring 256 MB of samples: once 6.5 s and 1.5 GB at start-up.
    const Bytes samples = WaveBuilder::Samples16(50);
    const Bytes file =
        WaveBuilder().Chunk("fmt ", Pcm).ChunkDeclaring("data", 0x0FFFFFF0u, samples).File();
    // 12 bytes of RIFF header, 8 + 16 for the format chunk, 8 for the data header and 50 × 2 of
    // samples make 144. The samples therefore start at 12 + 24 + 8 = 44, the offset checked below.
    ASSERT_EQ(file.size(), 144u);
    const std::optional<WaveContent> content = ParseWaveFile(std::as_bytes(std::span(file)));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->dataSize, 0x0FFFFFF0u);
    EXPECT_EQ(content->data.size(), samples.size()) << "only the bytes the file holds";
    // The content points into `file`, which must therefore outlive it.
    EXPECT_EQ(static_cast<const void*>(content->data.data()),
              static_cast<const void*>(file.data() + 44))
        << "not copied";

    // ru_maxrss is the process's peak so far and never falls, so the difference is only growth
    // beyond the earlier peak. The declared size is about 262,144 KiB, well over the 102,400
    // allowed.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<WaveBuffer> loaded = Read(file);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024)
        << "peak memory grew by under 100 MB (in KiB)";
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->dataSize, 0x0FFFFFF0u) << "the buffer keeps the declared size";
    EXPECT_EQ(loaded->sampleRate, 11025u);
}

TEST_F(WaveFileTest, EachLoadOrDuplicateIsANewVoiceAndAFailureIsNone) {
    const std::string missing = (dir.path() + "/missing.wav").toStdString();
    EXPECT_EQ(output->LoadWaveFile(missing, 224), -1);
    const std::string path =
        Write(WaveBuilder().Chunk("fmt ", Pcm).Chunk("data", WaveBuilder::Samples16(8)).File());
    // Numbers follow the order of successful loads and duplicates: two loads give 0 and 1, the
    // failed load after them uses up no number, and the duplicate gets 2. That leaves 3 as the
    // first number with no voice behind it.
    EXPECT_EQ(output->LoadWaveFile(path, 224), 0);
    EXPECT_EQ(output->LoadWaveFile(path, 224), 1);
    EXPECT_EQ(output->LoadWaveFile(missing, 224), -1);
    EXPECT_EQ(output->DuplicateVoice(0), 2);
    EXPECT_EQ(output->DuplicateVoice(-1), -1);
    EXPECT_EQ(output->DuplicateVoice(3), -1);
}

TEST_F(WaveFileTest, ToneCallsOnVoicesThatExistAndThatDoNot) {
    const std::string path =
        Write(WaveBuilder().Chunk("fmt ", Pcm).Chunk("data", WaveBuilder::Samples16(8)).File());
    ASSERT_EQ(output->LoadWaveFile(path, 224), 0);
    ToneOutput& o = *output;
    struct Case {
        const char* name;
        bool result;
        bool expected;
    };
    // The calls run while this list is built, and a braced list is evaluated from left to right,
    // so each entry acts on the state left by those above it. Close therefore has to stay in the
    // last entry. The frequency entries mark the accepted range from both sides: 100 and 200000
    // pass, 99 and 200001 fail, and 0 passes as a value of its own.
    const std::vector<Case> cases = {
        {"play, no voice", o.PlaySoundSlot(7, 0), true},
        {"stop, no voice", o.StopSoundSlot(7), true},
        {"volume, no voice", o.SetSoundVolume(-1, 100), false},
        {"play", o.PlaySoundSlot(0, 0), true},
        {"stop", o.StopSoundSlot(0), true},
        {"volume 100 %", o.SetSoundVolume(0, 100), true},
        {"volume 0 %", o.SetSoundVolume(0, 0), true},
        {"volume 200 %", o.SetSoundVolume(0, 200), false},
        {"frequency 0", o.SetSoundFrequency(0, 0), true},
        {"frequency 100", o.SetSoundFrequency(0, 100), true},
        {"frequency 200000", o.SetSoundFrequency(0, 200000), true},
        {"frequency 99", o.SetSoundFrequency(0, 99), false},
        {"frequency 200001", o.SetSoundFrequency(0, 200001), false},
        {"play after close", (o.Close(), o.PlaySoundSlot(0, 0)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

} // namespace
