#pragma once

#include "FakeClock.h"
#include "ScriptedDialogs.h"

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
    static void CopyToneSample(const QString& folder);
    void CreateWindows();

    // Puts a recording buffer in the tone's slot and marks the tone loaded.
    std::shared_ptr<class RecordingSoundBuffer> InstallRecordingTone(int slot = 0);
    // Puts a recording buffer in the pitch preview's slot.
    std::shared_ptr<class RecordingSoundBuffer> InstallRecordingPreview(int slot = 1);
    // Milliseconds since the fixture's clock started.
    long long NowMs() const;
    // Lets the window run until no text file is being loaded into the input box.
    static void WaitForTextLoad();
    // Writes `bytes` to the file `name` in the program folder; returns its path.
    QString Write(const QString& name, const QByteArray& bytes) const;

    FakeClock clock;
    ScriptedDialogs dialogs;
    QTemporaryDir folder;
    QString startFolder;
};
