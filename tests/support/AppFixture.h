#pragma once

#include "FakeClock.h"
#include "ScriptedDialogs.h"
#include "sound/SoundDevice.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The whole application's windows on the offscreen platform, with a fake clock and
// scripted dialogs; the windows are made afresh for every test, started from a fresh
// program folder that holds the tone sample.
class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Prepares the program folder before the windows are made: by default, the tone.
    virtual void PrepareFolder(const QString& path) { CopyToneSample(path); }
    // How the main window opens its sound output: by default, as the program does.
    virtual SoundDevice::Options SoundOptions() const { return {}; }
    // Whether runs key the loaded tone on the real output. By default a recording voice
    // takes its place: the output's clock runs on real time, while the run's times are
    // the fake clock's.
    virtual bool KeysRealTone() const { return false; }
    static void CopyToneSample(const QString& folder);
    void CreateWindows();

    // Makes a recording buffer the tone's voice and marks the tone loaded.
    std::shared_ptr<class RecordingSoundBuffer> InstallRecordingTone();
    // Makes a recording buffer the pitch preview's voice.
    std::shared_ptr<class RecordingSoundBuffer> InstallRecordingPreview();
    // Milliseconds since the fixture's clock started.
    long long NowMs() const;
    // Lets the window run until no text file is being loaded into the input box.
    static void WaitForTextLoad();
    // Lets the window run until every text Save Input Text wrote is written.
    static void WaitForTextSaves();
    // Writes `bytes` to the file `name` in the program folder; returns its path.
    QString Write(const QString& name, const QByteArray& bytes) const;

    FakeClock clock;
    ScriptedDialogs dialogs;
    QTemporaryDir folder;
    QString startFolder;
};
