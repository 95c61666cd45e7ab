#include "AppFixture.h"

#include "RecordingSoundBuffer.h"
#include "app/Application.h"
#include "app/TMainForm.h"
#include "sound/SoundDevice.h"
#include "sound/SoundTable.h"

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
    QDir::setCurrent(folder.path());
    CreateForms();
    QDir::setCurrent(startFolder);
    MainForm->show();
}

void AppFixture::TearDown() {
    DestroyForms();
    ReleaseSoundLayer();
    SetDialogs(nullptr);
    SetAppClock(nullptr);
}

long long AppFixture::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Elapsed()).count();
}

void AppFixture::WaitForTextLoad() {
    EXPECT_TRUE(QTest::qWaitFor([] { return !MainForm->LoadingText(); }, 60000))
        << "the text load never ended";
}

QString AppFixture::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

std::shared_ptr<RecordingSoundBuffer> AppFixture::InstallRecordingTone(int slot) {
    auto tone = std::make_shared<RecordingSoundBuffer>();
    SoundTable[static_cast<size_t>(slot)].Buffer = tone;
    ToneBuffer = slot;
    SoundsLoaded = true;
    return tone;
}

std::shared_ptr<RecordingSoundBuffer> AppFixture::InstallRecordingPreview(int slot) {
    auto preview = std::make_shared<RecordingSoundBuffer>();
    SoundTable[static_cast<size_t>(slot)].Buffer = preview;
    PreviewBuffer = slot;
    return preview;
}
