// Keyboard, focus and placement of the four windows, driven through the platform's key
// path: a key goes to the active window, through its accelerators, to the focused control.
#include "support/AppFixture.h"
#include "support/OtherGraphic.h"

#include "app/TAboutForm.h"
#include "app/TChartForm.h"
#include "app/TMainForm.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// Tests the four windows by sending them keys, clicks and focus changes and then reading focus,
// visibility, text and status messages. A typical test calls Activate, puts the focus on a control
// and sends a key through Press. Runs started with Go advance on the fixture's `clock`: After
// queues an action to fall inside a run, and RunUntilIdle carries the run to its end. Texts of the
// first status panel gather in `statuses`, while message boxes and file dialogs are looked up in
// `dialogs`.
class WindowTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Connected only after the base set-up, since it needs the main window's status bar; texts
        // set during that set-up are therefore not in `statuses`.
        QObject::connect(MainForm->StatusBar1, &TStatusBar::PanelTextSet,
                         [this](int panel, const QString& text) {
                             if (panel == 0)
                                 statuses.push_back(text);
                         });
    }

    // Shows `window` and makes it the active window, as a user's click on it would.
    static void Activate(QWidget* window) {
        // The window has to be shown before it can become active. A failed assertion here returns
        // from this helper only, so the calling test goes on.
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // A key pressed and released on `window` the way the platform delivers it.
    static void Press(QWidget* window, Qt::Key key,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to the native window, not to a widget, so Qt itself picks the accelerator
        // or the focused control. windowHandle() is null until the native window exists, so the
        // window must have been shown first.
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
    // An accelerator presses its button after a short animation.
    static bool WaitFor(const std::function<bool()>& condition) {
        // Keeps handling events while it waits, so the animation can finish, and gives false after
        // 2 s.
        return QTest::qWaitFor(condition, 2000);
    }

    std::vector<QString> statuses;
};

TEST_F(WindowTest, EveryWindowOpensCentredOnItsScreen) {
    // The main window was shown by the fixture; the side windows open with the main
    // window moved to a corner, since they are centred on the screen, not over it.
    const std::vector<std::pair<const char*, QWidget*>> windows = {
        {"main", MainForm},
        {"About", AboutForm},
        {"chart", ChartForm},
        {"Settings", SettingsForm},
        {"Settings again", SettingsForm}};
    // Settings comes twice because its second show starts from a window that already has a frame
    // and a position.
    for (auto [name, window] : windows) {
        SCOPED_TRACE(name);
        if (window != MainForm) {
            MainForm->move(0, 0);
            window->show();
        }
        const QPoint centre = window->screen()->availableGeometry().center();
        const QPoint frameCentre = window->frameGeometry().center();
        // Before the first show the frame's width is not known: a margin's worth of slack.
        EXPECT_NEAR(frameCentre.x(), centre.x(), 2);
        EXPECT_NEAR(frameCentre.y(), centre.y(), 2);
        if (window != MainForm)
            window->hide();
    }
}

TEST_F(WindowTest, StartUpFocusIsOnGo) {
    // A window remembers its focus widget even while inactive, whereas the application-wide one
    // needs an active window, hence one check on each side of Activate.
    EXPECT_EQ(MainForm->focusWidget(), MainForm->GoBtn);
    Activate(MainForm);
    EXPECT_EQ(QApplication::focusWidget(), MainForm->GoBtn);
}

TEST_F(WindowTest, TheFocusAfterARun) {
    struct Case {
        const char* name;
        std::function<void()> start;
        std::function<void()> during; // at 10 ms into the run
        QWidget* focus;
        const char* lastStatus;
        bool errorPath = false;
    };
    // Press sends both halves of the key, which matters here because a Qt button clicks when Space
    // is released.
    const auto spaceOnGo = [] {
        MainForm->GoBtn->setFocus();
        Press(MainForm, Qt::Key_Space);
    };
    TMainForm& f = *MainForm;
    const std::vector<Case> cases = {
        {"the run ends by itself", spaceOnGo, [] {}, f.GoBtn, "Ready."},
        {"Stop clicked", spaceOnGo, [] { QTest::mouseClick(MainForm->StopBtn, Qt::LeftButton); },
         f.GoBtn, "Process stopped. Ready."},
        {"Stop pressed with Space", spaceOnGo,
         [] {
             MainForm->StopBtn->setFocus();
             Press(MainForm, Qt::Key_Space);
         },
         f.GoBtn, "Process stopped. Ready."},
        {"Stop performed while Pause has the focus", spaceOnGo,
         [] {
             MainForm->PauseBtn->setFocus();
             MainForm->StopBtn->Click();
         },
         f.GoBtn, "Process stopped. Ready."},
        {"the focus on the window itself", spaceOnGo, [] { MainForm->setFocus(); }, f.GoBtn,
         "Ready."},
        // A run ended through its error path: the panel no longer shows its progress.
        {"the error path", spaceOnGo,
         [] { MainForm->Image1->SetGraphic(std::make_unique<OtherGraphic>()); }, f.GoBtn, "Ready.",
         true},
        {"typing in the input box",
         [] {
             MainForm->RichEdit1->setFocus();
             // click() runs the button's action without giving it the focus, so the input box
             // still has the focus when the run starts and must have it at the end.
             MainForm->GoBtn->click();
         },
         [] {}, f.RichEdit1, "Ready."},
    };
    Activate(MainForm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window and one set of records. Without clearing, the two boxes of
        // the error-path case would still be counted in the next case, which expects none.
        statuses.clear();
        dialogs.boxes.clear();
        f.RichEdit1->setPlainText("ab");
        clock.After(10ms, c.during);
        c.start();
        clock.RunUntilIdle();
        ASSERT_FALSE(statuses.empty()) << "the run started";
        EXPECT_EQ(statuses.back(), c.lastStatus);
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
        EXPECT_EQ(dialogs.boxes.size(), c.errorPath ? 2u : 0u) << "the error path's two boxes";
    }
}

TEST_F(WindowTest, SpaceAfterARunStartsAnotherRunInsteadOfOpeningSettings) {
    Activate(MainForm);
    MainForm->RichEdit1->setPlainText("e");
    MainForm->GoBtn->setFocus();
    Press(MainForm, Qt::Key_Space);
    clock.RunUntilIdle();
    // Settings would open modally and never return here.
    ASSERT_EQ(QApplication::focusWidget(), MainForm->GoBtn);
    Press(MainForm, Qt::Key_Space);
    clock.RunUntilIdle();
    // Only exact matches count: each run that ends by itself adds one "Ready.", while "Process
    // stopped. Ready." would not be included.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Ready."), 2);
}

TEST_F(WindowTest, EscapeClosesNoSideWindow) {
    for (QWidget* window : std::initializer_list<QWidget*>{AboutForm, ChartForm, SettingsForm}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        Activate(window);
        Press(window, Qt::Key_Escape);
        // Lets a close that was only queued take effect before visibility is checked.
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        window->hide();
    }
}

TEST_F(WindowTest, TabLeavesTheInputBox) {
    Activate(MainForm);
    MainForm->RichEdit1->setPlainText("ab");
    MainForm->RichEdit1->setFocus();
    Press(MainForm, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), MainForm->RichEdit2);
    MainForm->RichEdit1->setFocus();
    // Qt reports Shift+Tab as the key Backtab with the Shift modifier. The text check at the end
    // shows that neither key typed a tab.
    Press(MainForm, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), MainForm->ExitBtn);
    EXPECT_EQ(MainForm->RichEdit1->toPlainText(), "ab");
}

TEST_F(WindowTest, AltLPressesLoadTextFileEveryTime) {
    Activate(MainForm);
    MainForm->RichEdit1->setFocus();
    // Three presses in a row show that the chord does not alternate with another control. Each
    // round waits for the dialog count to reach the presses so far, 1, 2, then 3, and a failed
    // wait ends the test before back() is used.
    for (size_t press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        Press(MainForm, Qt::Key_L, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return dialogs.fileDialogs.size() == press; }));
        EXPECT_EQ(dialogs.fileDialogs.back(), &MainForm->OpenDialog1);
        EXPECT_EQ(QApplication::focusWidget(), MainForm->RichEdit1)
            << "a pressed button takes no focus";
    }
    // "&Load Image..." is reached by Tab.
    MainForm->ViewChartBtn->setFocus();
    Press(MainForm, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), MainForm->LoadImageBtn);
}

TEST_F(WindowTest, AltBFocusesTheSymbolSpaceBoxEveryTime) {
    SettingsForm->PageControl1->setCurrentWidget(SettingsForm->ImageSheet);
    Activate(SettingsForm);
    SettingsForm->ImageWidthEdit->setFocus();
    // The focus is put elsewhere only before the first press. In the second and third rounds the
    // box already has it, which is when a B could end up as typed text.
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        Press(SettingsForm, Qt::Key_B, Qt::AltModifier);
        EXPECT_TRUE(SettingsForm->SymbolSpaceEdit->hasFocus());
        EXPECT_EQ(SettingsForm->SymbolSpaceEdit->Text(), "7") << "nothing typed";
    }
}

TEST_F(WindowTest, AnAltChordTypesNothing) {
    struct Case {
        const char* name;
        QWidget* window;
        QWidget* box;
        Qt::Key key;
        // A function, because the input box and the Settings box give out their text through
        // different methods.
        std::function<QString()> text;
    };
    const auto input = [] { return MainForm->RichEdit1->toPlainText(); };
    const std::vector<Case> cases = {
        {"Alt+P, Pause disabled", MainForm, MainForm->RichEdit1, Qt::Key_P, input},
        {"Alt+O, Stop disabled", MainForm, MainForm->RichEdit1, Qt::Key_O, input},
        {"Alt+Q, no accelerator", MainForm, MainForm->RichEdit1, Qt::Key_Q, input},
        {"Alt+Q in a Settings box", SettingsForm, SettingsForm->PitchEdit, Qt::Key_Q,
         [] { return SettingsForm->PitchEdit->Text(); }},
    };
    MainForm->RichEdit1->setPlainText("ab");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Activate(c.window);
        c.box->setFocus();
        const QString before = c.text();
        Press(c.window, c.key, Qt::AltModifier);
        EXPECT_EQ(c.text(), before);
    }
}

TEST_F(WindowTest, AltGDuringARunTypesNothingAndPlaysNothingMore) {
    Activate(MainForm);
    MainForm->RichEdit1->setPlainText("ab");
    MainForm->RichEdit1->setFocus();
    clock.After(10ms, [] { Press(MainForm, Qt::Key_G, Qt::AltModifier); });
    MainForm->GoBtn->click();
    clock.RunUntilIdle();
    EXPECT_EQ(MainForm->RichEdit1->toPlainText(), "ab");
    // The whole list is compared, so a second run would show up as another "Playing.". The
    // percentages are the letter's place in the text: 1 of 2 gives 50, 2 of 2 gives 100.
    EXPECT_EQ(statuses, (std::vector<QString>{"Playing.", "50% - Playing letter 1 of 2",
                                              "100% - Playing letter 2 of 2", "Ready."}));
}

TEST_F(WindowTest, AcceleratorsActTheMomentTheKeyGoesDown) {
    Activate(MainForm);
    MainForm->RichEdit1->setPlainText("ab");
    MainForm->RichEdit1->setFocus();
    struct Case {
        const char* name;
        Qt::Key key;
        QString status;
    };
    // One running sequence, so the order must stay: Pause needs the run that Go started, Resume
    // needs the pause, and Stop ends the run. RunUntilIdle is not called in between, as it would
    // carry the run to its end.
    const std::vector<Case> cases = {
        {"Go", Qt::Key_G, "50% - Playing letter 1 of 2"},
        {"Pause", Qt::Key_P, "Process paused."},
        {"Resume", Qt::Key_R, "Playing."},
        {"Stop", Qt::Key_O, "Process stopped. Ready."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyPress(MainForm->windowHandle(), c.key, Qt::AltModifier);
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), c.status) << "before the key is released";
        QTest::keyRelease(MainForm->windowHandle(), c.key, Qt::AltModifier);
    }
}

TEST_F(WindowTest, EnterPressesTheFocusedButtonInEveryWindow) {
    struct Case {
        const char* name;
        QWidget* window;
        QPushButton* button;
        std::function<void()> prepare;
        std::function<bool()> pressed;
    };
    const std::vector<Case> cases = {
        {"main window: Clear Text Boxes", MainForm, MainForm->ClearTextBtn,
         [] { MainForm->RichEdit1->setPlainText("abc"); },
         [] { return MainForm->RichEdit1->toPlainText().isEmpty(); }},
        {"chart: Ok", ChartForm, ChartForm->BitBtn1, [] {}, [] { return !ChartForm->isVisible(); }},
        {"About: OK", AboutForm, AboutForm->Button1, [] {}, [] { return !AboutForm->isVisible(); }},
        {"Settings: Default of the Image page", SettingsForm, SettingsForm->DefaultBtn2,
         [] {
             SettingsForm->PageControl1->setCurrentWidget(SettingsForm->ImageSheet);
             SettingsForm->ImageWidthEdit->SetValue(700);
         },
         [] { return SettingsForm->ImageWidthEdit->Value() == 589; }},
    };
    for (const Case& c : cases) {
        // Qt has separate keys for Return and the keypad's Enter, so each button is tried with
        // both.
        for (auto [key, modifiers] :
             {std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)},
              std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
            SCOPED_TRACE(std::string(c.name) +
                         (key == Qt::Key_Return ? ", Return" : ", keypad Enter"));
            // The preparation undoes the effect of the previous key, and Activate shows again a
            // window that its OK button hid. The assertion below then proves that the change comes
            // from this key.
            c.prepare();
            Activate(c.window);
            c.button->setFocus();
            ASSERT_FALSE(c.pressed());
            Press(c.window, key, modifiers);
            EXPECT_TRUE(c.pressed());
        }
    }
}

TEST_F(WindowTest, SettingsWindowFrameAndTabChain) {
    const Qt::WindowFlags flags = SettingsForm->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    const TSettingsForm& s = *SettingsForm;
    struct Case {
        QWidget* page;
        std::vector<QWidget*> chain; // from OK round to OK
    };
    const std::vector<Case> cases = {
        {s.SoundSheet,
         {s.PageControl1, s.DefaultBtn1, s.WPMBox, s.PitchEdit, s.DotLengthEdit, s.DashLengthEdit,
          s.DotDashPauseEdit, s.SpacePauseEdit, s.LetterPauseEdit, s.SaveSettingsBtn, s.OKBtn}},
        {s.ImageSheet,
         {s.PageControl1, s.DefaultBtn2, s.ImageWidthEdit, s.TopIndentEdit, s.LeftIndentEdit,
          s.LineHeightEdit, s.DotWidthEdit, s.DashWidthEdit, s.DotDashSpaceEdit, s.SymbolSpaceEdit,
          s.RowSpaceEdit, s.CanvasBtn, s.DotBtn, s.DashBtn, s.SpaceBtn, s.SaveSettingsBtn,
          s.OKBtn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page == s.SoundSheet ? "Sound page" : "Image page");
        s.PageControl1->setCurrentWidget(c.page);
        Activate(SettingsForm);
        // Starting from OK, the first Tab has to wrap round to the page control, and the last
        // lands on OK again, which closes the loop: 11 stops on the Sound page, 17 on the Image
        // page. A missing or extra stop shifts those after it, so the first failure is the one to
        // look at.
        s.OKBtn->setFocus();
        for (size_t i = 0; i < c.chain.size(); ++i) {
            Press(SettingsForm, Qt::Key_Tab);
            // A box's inner line takes the focus for it.
            EXPECT_TRUE(c.chain[i]->hasFocus()) << "tab stop " << i + 1;
        }
    }
}

TEST_F(WindowTest, EverySettingsCaptionFitsItsRoom) {
    // The search goes through nested widgets, so labels on both pages are included whichever is in
    // front. A size hint wider than the label means clipped text, and a negative x means a caption
    // that starts outside its parent.
    for (const QLabel* label : SettingsForm->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_LE(label->sizeHint().width(), label->width());
        EXPECT_GE(label->x(), 0);
    }
}

} // namespace
