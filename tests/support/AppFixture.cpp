#include "AppFixture.h"

#include "app/Application.h"
#include "app/TMainForm.h"
#include "sound/SoundTable.h"

void AppFixture::SetUp() {
    SetAppClock(&clock);
    SetDialogs(&dialogs);
    SoundsLoaded = false;
    CreateForms();
    MainForm->show();
}

void AppFixture::TearDown() {
    DestroyForms();
    SoundTable = {};
    SoundsLoaded = false;
    SetDialogs(nullptr);
    SetAppClock(nullptr);
}

long long AppFixture::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Elapsed()).count();
}
