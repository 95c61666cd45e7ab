// Start-up, the main window's initial state, and shut-down.
#include "support/AppFixture.h"
#include "support/RecordingSoundBuffer.h"

#include "app/Application.h"
#include "app/TAboutForm.h"
#include "app/TChartForm.h"
#include "app/TMainForm.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"
#include "sound/SoundDevice.h"
#include "sound/ToneOutput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Drives the real windows through globals such as MainForm and SettingsForm, and reads the results
// off their widgets. The fixture builds the windows before a test body starts, so a test that
// needs its own start-up conditions calls TearDown first or leaves SetUp empty, installs the clock
// and dialogs, and then creates the windows itself. The tests that interrupt a tone nest the
// fixture's clock inside a real Qt event loop, because the end of that loop is part of what they
// check.
class AppTest : public AppFixture {};

TEST_F(AppTest, TheWindowsAreMadeInOrderAndTheStoreIsFoundThroughTheMainWindow) {
    // The windows made by SetUp are already there. They go first, so that the store is on disk
    // before the windows that read it are made.
    TearDown();
    QFile store(folder.path() + "/Settings.dat");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // Of these seven numbers only the leading 3 is checked: it must come back below as the current
    // index of WPMBox.
    store.write("3 11000 40 200 100 200 250\r\n");
    store.close();
    SetAppClock(&clock);
    SetDialogs(&dialogs);
    CreateWindows();
    // These two are assertions because both pointers are dereferenced further down.
    ASSERT_NE(ChartForm, nullptr);
    ASSERT_NE(SettingsForm, nullptr);
    // The main window owns the side windows, in the order they were made.
    const QObjectList& children = MainForm->children();
    // indexOf gives -1 for an object that is not a child. AboutForm must be at 0 or later and each
    // further window after the one before, so the three checks also prove that all three are
    // children.
    const auto madeAt = [&children](const QObject* window) { return children.indexOf(window); };
    EXPECT_GE(madeAt(AboutForm), 0);
    EXPECT_LT(madeAt(AboutForm), madeAt(ChartForm));
    EXPECT_LT(madeAt(ChartForm), madeAt(SettingsForm));
    EXPECT_EQ(SettingsForm->WPMBox->currentIndex(), 3)
        << "the Settings window read the store in DirLbl's folder";
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_FALSE(ChartForm->isVisible());
}

TEST_F(AppTest, InitialStateOfTheMainWindow) {
    const TMainForm& f = *MainForm;
    EXPECT_EQ(f.windowTitle(), "Dorvane   Version 1.1                  Pelmark Software");
    EXPECT_EQ(f.size(), QSize(622, 433));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed size";
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The geometry is x, y, width and height within the parent. The caption is compared for
    // buttons and labels only; the other widgets carry an empty one.
    struct Control {
        const QWidget* widget;
        QRect geometry;
        const char* caption;
        bool enabled;
    };
    const std::vector<Control> controls = {
        {f.RichEdit1, {15, 24, 593, 73}, "", true},
        {f.ClearTextBtn, {272, 101, 105, 25}, "&Clear Text Boxes", true},
        {f.LoadTextBtn, {384, 101, 105, 25}, "&Load Text File...", true},
        {f.SaveTextBtn, {496, 101, 105, 25}, "&Save Input Text...", true},
        {f.RichEdit2, {15, 128, 593, 73}, "", true},
        {f.ViewChartBtn, {264, 205, 113, 25}, "&View Morse Chart...", true},
        {f.LoadImageBtn, {384, 205, 105, 25}, "&Load Image...", true},
        {f.SaveImageBtn, {496, 205, 105, 25}, "S&ave Image...", true},
        {f.ScrollBox1, {15, 232, 593, 137}, "", true},
        {f.GoBtn, {24, 376, 75, 25}, "&Go!", true},
        {f.StopBtn, {104, 376, 75, 25}, "St&op", false},
        {f.PauseBtn, {184, 376, 75, 25}, "&Pause", false},
        {f.SettingsBtn, {384, 376, 75, 25}, "Se&ttings...", true},
        {f.AboutBtn, {464, 376, 75, 25}, "A&bout...", true},
        {f.ExitBtn, {544, 376, 57, 25}, "E&xit", true},
        {f.StatusBar1, {0, 414, 622, 19}, "", true},
        {f.Label2, {16, 8, 50, 13}, "Text input:", true},
        {f.Label1, {16, 112, 57, 13}, "Text output:", true},
        {f.Label3, {16, 216, 92, 13}, "Morse code output:", true},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.caption);
        if (qobject_cast<const QLabel*>(c.widget)) {
            // Labels may grow to fit this platform's font, never shrink or move.
            EXPECT_EQ(c.widget->pos(), c.geometry.topLeft());
            // For "Text input:" this means a position of exactly (16, 8) and a width of 50 or
            // more. The height of a label is not compared.
            EXPECT_GE(c.widget->width(), c.geometry.width());
        } else {
            EXPECT_EQ(c.widget->geometry(), c.geometry);
        }
        EXPECT_EQ(c.widget->isEnabled(), c.enabled);
        if (auto* button = qobject_cast<const QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.caption);
        }
        if (auto* label = qobject_cast<const QLabel*>(c.widget)) {
            EXPECT_EQ(label->text(), c.caption);
        }
    }
    EXPECT_TRUE(f.RichEdit2->isReadOnly());
    EXPECT_FALSE(f.DirLbl->isVisible());
    EXPECT_EQ(f.AboutBtn->toolTip(), "Contact info.");
    EXPECT_EQ(f.StatusBar1->PanelText(0), "Ready.");
    EXPECT_EQ(f.StatusBar1->PanelText(1), "Speed: 15 wpm");
    EXPECT_EQ(f.StatusBar1->PanelText(2), "Length: 0 letters");
    // The tab order runs Go, Stop, Pause, Settings, the text buttons, the image buttons,
    // About, Exit, then the two boxes and the scroll box.
    const auto nextTabStop = [](const QWidget* w) {
        // The focus chain also holds widgets that Tab does not stop at, so they are stepped over.
        // Only the focus policy is looked at, which is why the disabled Stop and Pause buttons
        // still count as stops here. The chain is a ring, so the loop ends as long as one widget
        // in it accepts Tab.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    const std::vector<const QWidget*> order = {
        f.GoBtn,       f.StopBtn,     f.PauseBtn,     f.SettingsBtn,  f.ClearTextBtn,
        f.LoadTextBtn, f.SaveTextBtn, f.ViewChartBtn, f.LoadImageBtn, f.SaveImageBtn,
        f.AboutBtn,    f.ExitBtn,     f.RichEdit1,    f.RichEdit2,    f.ScrollBox1};
    // Starts at 1 because each stop is checked from the one before it: 15 widgets give 14 steps.
    // The step from the scroll box back to Go is not checked.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(nextTabStop(order[i - 1]), order[i]) << "tab stop " << i;
}

TEST_F(AppTest, ExitAndCloseBothShutDownWhenIdle) {
    for (bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close box" : "Exit");
        if (byClose) {
            // A program shuts down once: the second case needs windows of its own.
            TearDown();
            SetUp();
        }
        // The window starts out normal, so that being minimised at the end can only come from the
        // shut-down.
        MainForm->showNormal();
        if (byClose)
            MainForm->close();
        else
            MainForm->ExitBtn->click();
        EXPECT_TRUE(MainForm->GoBtn->isEnabled());
        EXPECT_FALSE(MainForm->StopBtn->isEnabled());
        EXPECT_FALSE(MainForm->PauseBtn->isEnabled());
        EXPECT_EQ(MainForm->PauseBtn->text(), "&Pause");
        EXPECT_TRUE(MainForm->isMinimized());
    }
}

// Exit or the close box 2 s into a 15 s dash, with the run and the shut-down inside
// the event loop as in the program: the loop ends at once, and the window closing as
// the program ends presses Exit once more without a second shut-down.
class ShutDownDuringAToneTest : public AppFixture {
  protected:
    // At 2 s on the fixture's clock shutDown runs, called from inside the run, which is itself
    // called from inside exec. The checks after exec then see the state that the program ends
    // with.
    void ShutDownDuringATone(std::function<void()> shutDown) {
        const auto tone = InstallRecordingTone();
        // The dash lasts 15000 ms, so the shut-down at 2000 ms falls well inside it.
        SettingsForm->DashLengthEdit->SetValue(15000);
        // The letter t is a single dash in Morse code. The second one gives the run something
        // still to play when the shut-down comes.
        MainForm->RichEdit1->setPlainText("tt");
        int stops = 0;
        QObject::connect(MainForm->StopBtn, &TButton::OnClick, [&stops] { ++stops; });
        // Scheduled before the run starts, so the 2 s count from the clock's start. The close
        // after shutDown stands for the window closing as the program ends, and it must not raise
        // the stop count again.
        clock.After(2s, [shutDown = std::move(shutDown)] {
            shutDown();
            MainForm->close();
        });
        // The zero timer fires only once exec is running. Started directly, the run would be over
        // before the loop began, and an exit asked for before exec has no effect on it.
        QTimer::singleShot(0, [this] {
            MainForm->GoBtnClick();
            clock.RunUntilIdle();
        });
        // This timer counts real time, unlike the fixture's clock. If the shut-down leaves the
        // loop running, it ends the loop with code 1 and the check on exec fails instead of the
        // test hanging there.
        QTimer tooLate;
        tooLate.callOnTimeout([] { QCoreApplication::exit(1); });
        tooLate.start(10s);
        EXPECT_EQ(QCoreApplication::exec(), 0) << "the event loop ended";
        // A run that waited for its first dash to finish would have taken the clock to 15000 or
        // beyond.
        EXPECT_EQ(NowMs(), 2000) << "nothing of the run outlasted the shut-down";
        EXPECT_EQ(stops, 1) << "one shut-down, which pressed Stop";
        // The second "t" went out with the first, ahead of its time.
        ASSERT_EQ(tone->requests.size(), 3u);
        // Requests 0 and 1 are the two dashes, so the stop at index 2 is the last one made.
        EXPECT_EQ(tone->requests[2].what, "stop") << "the dash falls silent, nothing follows";
        EXPECT_EQ(MainForm->StatusBar1->PanelText(0), "Process stopped. Ready.");
        ASSERT_NE(MainForm->Output(), nullptr);
        EXPECT_FALSE(MainForm->Output()->Device().StreamOpen())
            << "the sound stopped with the device";
        EXPECT_TRUE(MainForm->isMinimized());
    }
};

TEST_F(ShutDownDuringAToneTest, ExitEndsTheRunTheSoundAndTheProgramAtOnce) {
    ShutDownDuringATone([] { MainForm->ExitBtn->click(); });
}

TEST_F(ShutDownDuringAToneTest, TheCloseBoxEndsTheRunTheSoundAndTheProgramAtOnce) {
    // Here close is called twice in a row at 2 s, the second time on a program that has already
    // shut down.
    ShutDownDuringATone([] { MainForm->close(); });
}

class ProgramFolderTest : public AppFixture {
  protected:
    // Left empty so that no window exists before the test has changed the current directory.
    void SetUp() override {}
};

TEST_F(ProgramFolderTest, IsTheCurrentDirectoryWithASlashAppended) {
    // The slash is added even to a path that ends in one: starting in "/" must give "//".
    for (const QString& start : {QDir::tempPath(), QStringLiteral("/")}) {
        SCOPED_TRACE(start.toStdString());
        SetAppClock(&clock);
        SetDialogs(&dialogs);
        const QString previous = QDir::currentPath();
        QDir::setCurrent(start);
        CreateForms();
        // Put back before the checks, so they also show that the folder was taken when the forms
        // were made and does not follow the current directory later.
        QDir::setCurrent(previous);
        EXPECT_EQ(MainForm->DirLbl->text(), start + "/");
        EXPECT_EQ(MainForm->ProgramFolder(), start + "/");
        // Each pass makes its own forms, so those of this pass have to go before the next begins.
        TearDown();
    }
}

TEST_F(AppTest, TheWindowsCarryTheProgramIcon) {
    SetDesktopIdentity();
    const QIcon icon = MainForm->windowIcon();
    EXPECT_EQ(icon.availableSizes(), QList<QSize>({{48, 48}, {128, 128}, {256, 256}}));
    // QIcon may return a pixmap smaller than the one asked for, so equal sizes show that each
    // listed size can really be had.
    for (const QSize& size : icon.availableSizes())
        EXPECT_EQ(icon.pixmap(size).size(), size);
}

} // namespace
