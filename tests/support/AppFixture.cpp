/*
 * Surrounds each test with freshly made application windows that run on a fake clock and scripted
 * dialogs. SetUp installs both fakes, empties the temporary folder and lets PrepareFolder fill it
 * before CreateWindows makes the forms. The recording helpers attach voices to the main window's
 * output, so they need those forms to exist.
 */
#include "AppFixture.h"

#include "RecordingSoundBuffer.h"
#include "app/Application.h"
#include "app/TMainForm.h"
#include "sound/ToneOutput.h"

#include <QDir>
#include <QFile>
#include <QTest>

void AppFixture::SetUp() {
    SetAppClock(&clock);
    SetDialogs(&dialogs);
    startFolder = QDir::currentPath();
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    PrepareFolder(folder.path());
    CreateWindows();
}

void AppFixture::CopyToneSample(const QString& path) {
    QDir(path).mkdir("Tones");
    QFile::copy(SINDREL_DATA_DIR "/Tones/Tone001.wav", path + "/Tones/Tone001.wav");
}

void AppFixture::CreateWindows() {
    // Relative paths used while the forms are made resolve in the program folder; startFolder must
    // already be set for the way back.
    QDir::setCurrent(folder.path());
    CreateForms(SoundOptions());
    QDir::setCurrent(startFolder);
    // InstallRecordingTone sets SoundsLoaded, so calling it unconditionally would hide a tone that
    // failed to load.
    if (MainForm->SoundsLoaded && !KeysRealTone())
        InstallRecordingTone();
    MainForm->show();
}

void AppFixture::TearDown() {
    // The forms go first, while the fakes they may still call are installed.
    DestroyForms();
    SetDialogs(nullptr);
    SetAppClock(nullptr);
}

long long AppFixture::NowMs() const {
    // The cast truncates: 1.9 ms gives 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Elapsed()).count();
}

void AppFixture::WaitForTextLoad() {
    // The limit is 60 seconds of real time, not the fake clock's.
    EXPECT_TRUE(QTest::qWaitFor([] { return !MainForm->LoadingText(); }, 60000))
        << "the text load never ended";
}

void AppFixture::WaitForTextSaves() {
    EXPECT_TRUE(QTest::qWaitFor([] { return !MainForm->SavingText(); }, 60000))
        << "the text save never ended";
}

QString AppFixture::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

std::shared_ptr<RecordingSoundBuffer> AppFixture::InstallRecordingTone() {
    auto tone = std::make_shared<RecordingSoundBuffer>();
    EXPECT_NE(MainForm->Output(), nullptr) << "SDL's dummy driver";
    // EXPECT_NE does not return, so a null output must be skipped here; the recorder returned is
    // then attached to nothing.
    if (MainForm->Output()) {
        MainForm->ToneBuffer = MainForm->Output()->AddVoice(tone);
        MainForm->SoundsLoaded = true;
    }
    return tone;
}

std::shared_ptr<RecordingSoundBuffer> AppFixture::InstallRecordingPreview() {
    auto preview = std::make_shared<RecordingSoundBuffer>();
    EXPECT_NE(MainForm->Output(), nullptr) << "SDL's dummy driver";
    if (MainForm->Output())
        MainForm->PreviewBuffer = MainForm->Output()->AddVoice(preview);
    return preview;
}
