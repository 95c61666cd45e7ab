// The WAV reader and the sound table over files built by the tests.
#include "support/WaveBuilder.h"

#include "sound/SoundDevice.h"
#include "sound/SoundTable.h"
#include "sound/WaveFile.h"

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

class WaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(InitSoundDevice()) << "SDL's dummy driver"; }
    void TearDown() override { ReleaseSoundLayer(); }

    std::string Write(const Bytes& bytes) {
        const std::string path = (dir.path() + "/test.wav").toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    QTemporaryDir dir;
};

const Bytes Pcm = WaveBuilder::Format(1, 1, 11025, 16);

TEST_F(WaveFileTest, LoadsOrRefusesEachKindOfFile) {
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
        std::int32_t dataSize = 0;
    };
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
        ASSERT_TRUE(InitSoundDevice()); // empties the table
        const int slot = LoadWaveFile(Write(c.file), 224);
        if (c.loads) {
            EXPECT_EQ(slot, 0) << "the first load lands in slot 0";
            EXPECT_EQ(SoundTable[0].InUse, 1);
            EXPECT_NE(SoundTable[0].Buffer, nullptr);
            EXPECT_EQ(SoundTable[0].DataSize, c.dataSize);
        } else {
            EXPECT_EQ(slot, -1);
            EXPECT_EQ(SoundTable[0].InUse, 0) << "a claimed slot is given back";
            EXPECT_EQ(SoundTable[0].Buffer, nullptr);
        }
    }
}

TEST_F(WaveFileTest, ALyingDataSizeIsNeitherAllocatedNorRead) {
    // 144 bytes declaring 256 MB of samples: once 6.5 s and 1.5 GB at start-up.
    const Bytes samples = WaveBuilder::Samples16(50);
    const Bytes file =
        WaveBuilder().Chunk("fmt ", Pcm).ChunkDeclaring("data", 0x0FFFFFF0u, samples).File();
    ASSERT_EQ(file.size(), 144u);
    const std::optional<WaveContent> content = ParseWaveFile(std::as_bytes(std::span(file)));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->dataSize, 0x0FFFFFF0u);
    EXPECT_EQ(content->data.size(), samples.size()) << "only the bytes the file holds";
    EXPECT_EQ(static_cast<const void*>(content->data.data()),
              static_cast<const void*>(file.data() + 44))
        << "not copied";

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LoadWaveFile(Write(file), 224), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024)
        << "peak memory grew by under 100 MB (in KiB)";
    EXPECT_EQ(SoundTable[0].DataSize, 0x0FFFFFF0) << "the slot keeps the declared size";
}

TEST_F(WaveFileTest, MissingFileAndFullTable) {
    EXPECT_EQ(LoadWaveFile((dir.path() + "/missing.wav").toStdString(), 224), -1);
    const std::string path =
        Write(WaveBuilder().Chunk("fmt ", Pcm).Chunk("data", WaveBuilder::Samples16(8)).File());
    EXPECT_EQ(LoadWaveFile(path, 224), 0);
    EXPECT_EQ(LoadWaveFile(path, 224), 1);
    for (SoundSlot& slot : SoundTable)
        slot.InUse = 1;
    // With every slot in use the file is never opened: not even a missing one matters.
    EXPECT_EQ(LoadWaveFile((dir.path() + "/missing.wav").toStdString(), 224), -1);
    EXPECT_EQ(SoundTable[0].SampleRate, 11025);
    EXPECT_EQ(SoundTable[5].Index, 5);
}

TEST_F(WaveFileTest, SlotOperationsOnSlotsWithAndWithoutBuffers) {
    const std::string path =
        Write(WaveBuilder().Chunk("fmt ", Pcm).Chunk("data", WaveBuilder::Samples16(8)).File());
    ASSERT_EQ(LoadWaveFile(path, 224), 0);
    struct Case {
        const char* name;
        bool result;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"play, no buffer", PlaySoundSlot(7, 0), true},
        {"stop, no buffer", StopSoundSlot(7), true},
        {"play", PlaySoundSlot(0, 0), true},
        {"stop", StopSoundSlot(0), true},
        {"volume 100 %", SetSoundVolume(0, 100), true},
        {"volume 0 %", SetSoundVolume(0, 0), true},
        {"volume 200 %", SetSoundVolume(0, 200), false},
        {"frequency 0", SetSoundFrequency(0, 0), true},
        {"frequency 100", SetSoundFrequency(0, 100), true},
        {"frequency 200000", SetSoundFrequency(0, 200000), true},
        {"frequency 99", SetSoundFrequency(0, 99), false},
        {"frequency 200001", SetSoundFrequency(0, 200001), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

} // namespace
