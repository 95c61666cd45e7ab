#pragma once

#include "ScriptedDialogs.h"
#include "platform/FakeClock.h"

#include <gtest/gtest.h>

// The whole application's windows on the offscreen platform, with a fake clock and
// scripted dialogs; the windows are made afresh for every test.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Milliseconds since the fixture's clock started.
    long long NowMs() const;

    FakeClock clock;
    ScriptedDialogs dialogs;
};
