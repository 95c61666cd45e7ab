// Loading the tone at start-up, and keyed text through the real SDL stream.
#include "support/AppFixture.h"

#include "app/TMainForm.h"
#include "platform/TCSpinEdit.h"
#include "settings/TSettingsForm.h"
#include "sound/Mixer.h"
#include "sound/SoundDevice.h"
#include "sound/ToneOutput.h"
#include "support/ToneEdges.h"
#include "support/WaveBuilder.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QString LoadError =
    "Error loading WAV sounds. Please make sure the 'Tones' folder exists in the "
    "directory of this program. - LoadSounds()";

// Starts the program from a folder set up by `prepare`, with `driver` as SDL's driver.
class LoadSoundsTest : public AppFixture {
  protected:
    void SetUp() override {}
    void Start(std::function<void(const QString&)> prepare, const char* driver = "dummy") {
        prepare_ = std::move(prepare);
        setenv("SDL_AUDIODRIVER", driver, 1);
        AppFixture::SetUp();
    }
    void TearDown() override {
        AppFixture::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void PrepareFolder(const QString& path) override { prepare_(path); }

    std::function<void(const QString&)> prepare_;
};

void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

TEST_F(LoadSoundsTest, EachFailureShowsItsBoxOnceAndRunsSilently) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        const char* driver;
        ScriptedDialogs::Box box = {"message", LoadError, MsgDlgType::mtError};
    };
    const std::vector<Case> cases = {
        {"no Tones folder", [](const QString&) {}, "dummy"},
        {"no tone file", [](const QString& path) { QDir(path).mkdir("Tones"); }, "dummy"},
        {"not a PCM file",
         [](const QString& path) {
             QDir(path).mkdir("Tones");
             WriteFile(path + "/Tones/Tone001.wav",
                       WaveBuilder()
                           .Chunk("fmt ", WaveBuilder::Format(3, 1, 11025, 32))
                           .Chunk("data", WaveBuilder::Samples16(100))
                           .File());
         },
         "dummy"},
        // The box names the missing output and SDL's reason, not the Tones folder.
        {"no sound device",
         &AppFixture::CopyToneSample,
         "no-such-driver",
         {"message",
          "There is no sound output, so Dorvane plays silently. The sound library reports: "
          "Audio target 'no-such-driver' not available",
          MsgDlgType::mtWarning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.prepare, c.driver);
        EXPECT_EQ(dialogs.boxes, std::vector<ScriptedDialogs::Box>{c.box});
        EXPECT_FALSE(MainForm->SoundsLoaded);
        MainForm->RichEdit1->setPlainText("t");
        MainForm->GoBtnClick();
        clock.RunUntilIdle();
        // Only the letter pause is waited: the dash takes no time.
        ASSERT_EQ(clock.Waits().size(), 1u);
        EXPECT_EQ(clock.Waits()[0].deadline - clock.Waits()[0].start, 250ms);
        TearDown();
        dialogs.boxes.clear();
        clock.ClearWaits();
    }
}

TEST_F(LoadSoundsTest, TheToneLoadsFromTheProgramFolder) {
    Start(&AppFixture::CopyToneSample);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(MainForm->SoundsLoaded);
    EXPECT_NE(MainForm->ToneBuffer, -1);
    EXPECT_NE(MainForm->PreviewBuffer, -1);
    EXPECT_NE(MainForm->PreviewBuffer, MainForm->ToneBuffer) << "the preview has its own voice";
}

// Maps the first time asked for onto the frame being rendered, and every later time
// exactly from there: the fake clock's times become frames of the stream. The stream
// waits at each period's start until the gate opens, so that requests sent meanwhile
// reach the mixer together.
class AnchoredFrameClock : public FrameClock {
  public:
    AnchoredFrameClock(int rate, std::shared_ptr<std::atomic<bool>> gate)
        : rate_(rate), gate_(std::move(gate)) {}
    void PeriodStart(std::int64_t first, int, Clock::TimePoint) override {
        while (!gate_->load())
            std::this_thread::sleep_for(1ms);
        first_ = first;
    }
    double FrameAt(Clock::TimePoint t) const override {
        if (!anchored_) {
            anchored_ = true;
            anchorFrame_ = first_;
            anchorTime_ = t;
        }
        return static_cast<double>(anchorFrame_) +
               std::chrono::duration<double>(t - anchorTime_).count() * rate_;
    }

  private:
    int rate_;
    std::shared_ptr<std::atomic<bool>> gate_;
    std::int64_t first_ = 0;
    mutable bool anchored_ = false;
    mutable std::int64_t anchorFrame_ = 0;
    mutable Clock::TimePoint anchorTime_{};
};

// Keys text through SDL's disk driver, which writes the mixed stream to a file.
class DiskOutputTest : public AppFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(output.isValid());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        setenv("SDL_DISKAUDIOFILE", output.filePath("stream.raw").toUtf8().constData(), 1);
        AppFixture::SetUp();
    }
    void TearDown() override {
        AppFixture::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    bool KeysRealTone() const override { return true; }
    SoundDevice::Options SoundOptions() const override {
        SoundDevice::Options options;
        options.makeClock = [gate = gate](int rate) {
            return std::make_unique<AnchoredFrameClock>(rate, gate);
        };
        return options;
    }

    QTemporaryDir output;
    std::shared_ptr<std::atomic<bool>> gate = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(DiskOutputTest, KeyedTextHasItsTonesAtTheirScheduledPlaces) {
    ASSERT_TRUE(MainForm->SoundsLoaded);
    SoundDevice& device = MainForm->Output()->Device();
    const StreamFormat format = device.Format();
    ASSERT_TRUE(format.floatSamples);
    // The stream runs as fast as it can: it waits while the text is keyed on the fake
    // clock, so that every request reaches it together.
    MainForm->RichEdit1->setPlainText("ab");
    MainForm->GoBtnClick();
    clock.RunUntilIdle();
    const Mixer& mixer = device.GetMixer();
    const std::int64_t needed = mixer.RenderedFrames() + 2 * format.rate;
    gate->store(true);
    for (int i = 0; i < 1000 && mixer.RenderedFrames() < needed; ++i)
        std::this_thread::sleep_for(10ms);
    MainForm->Output()->Close(); // closes the stream and its file
    const QString path = output.filePath("stream.raw");
    const qint64 bytesNeeded = needed * format.channels * 4;

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    ASSERT_GE(raw.size(), bytesNeeded);
    std::vector<float> left(static_cast<size_t>(raw.size()) / 4 / format.channels);
    const auto* frames = reinterpret_cast<const float*>(raw.constData());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = frames[i * format.channels];

    const ToneEdges edges = FindToneEdges(left, format.rate, 700);
    // "a" = .-  and "b" = -... with dot 40, dash 200, gaps 100 and letter pause 250 ms.
    const std::vector<double> rises = {0, 140, 590, 890, 1030, 1170};
    const std::vector<double> falls = {40, 340, 790, 930, 1070, 1210};
    ASSERT_EQ(edges.rises.size(), rises.size());
    ASSERT_EQ(edges.falls.size(), falls.size());
    const double msPerFrame = 1000.0 / format.rate;
    for (size_t i = 0; i < rises.size(); ++i) {
        EXPECT_NEAR((edges.rises[i] - edges.rises[0]) * msPerFrame, rises[i], 0.1) << "rise " << i;
        EXPECT_NEAR((edges.falls[i] - edges.rises[0]) * msPerFrame, falls[i], 0.1) << "fall " << i;
    }
}

// The output stream closes itself when idle, so an idle program never wakes the
// processor, and the next request opens it again, in step with time.
TEST(SoundDeviceIdle, TheStreamClosesWhenIdleAndTheNextRequestReopensItInStep) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundDevice::Options options;
    options.idleClose = 50ms;
    std::string reason;
    const std::unique_ptr<ToneOutput> output = ToneOutput::Open(options, reason);
    ASSERT_NE(output, nullptr) << reason;
    SoundDevice& device = output->Device();
    Mixer& mixer = device.GetMixer();
    const std::vector<std::int16_t> samples(4800, 16384);
    BufferDescription d;
    d.bufferBytes = 9600;
    d.format = {1, 1, 48000, 96000, 2, 16, 0};
    auto buffer = mixer.CreateBuffer(d, std::as_bytes(std::span(samples)));
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(buffer->Play(0, std::nullopt, 10ms));
    EXPECT_TRUE(device.StreamOpen());
    QTest::qWait(1000);
    EXPECT_FALSE(device.StreamOpen()) << "idle for much longer than 50 ms";
    const std::int64_t renderedWhenClosed = mixer.RenderedFrames();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(buffer->Play(0, std::nullopt, 10ms));
    EXPECT_TRUE(device.StreamOpen());
    // The closed time counts as silence already played.
    EXPECT_GE(mixer.RenderedFrames() - renderedWhenClosed, device.Format().rate * 3 / 10);
    output->Close();
    EXPECT_FALSE(device.StreamOpen());
    EXPECT_FALSE(buffer->Play(0, std::nullopt, 10ms)) << "closed for good at shut-down";
}

} // namespace
