// What a screen reader finds in the four windows, walked through Qt's accessibility
// tree, and what it is told while a run goes on.
#include "support/AppFixture.h"
#include "support/RecordingSoundBuffer.h"

#include "app/TAboutForm.h"
#include "app/TChartForm.h"
#include "app/TMainForm.h"
#include "platform/QtDialogService.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <map>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <set>

namespace {

using namespace std::chrono_literals;

// Every interface in the accessibility tree below `root`, root first.
std::vector<QAccessibleInterface*> TreeOf(QAccessibleInterface* root) {
    // The root is used without a null check, so callers must pass a real interface; a null child
    // is skipped together with whatever would lie below it.
    std::vector<QAccessibleInterface*> nodes{root};
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i)) {
            const std::vector<QAccessibleInterface*> below = TreeOf(child);
            nodes.insert(nodes.end(), below.begin(), below.end());
        }
    return nodes;
}

// A widget on a tab page that is not the current one: the tab widget hides it, and the
// tree shows it with the invisible state, as for every tab widget.
bool OnHiddenTabPage(const QWidget* widget) {
    // Climbs from the widget towards its window. A tab page's parent is the stack inside the tab
    // widget, so the tab widget is two parents above the page; indexOf then tells the page itself
    // from other children of that stack.
    for (const QWidget* w = widget; w && w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<const QTabWidget*>(w->parentWidget()->parentWidget()))
            if (tabs->indexOf(const_cast<QWidget*>(w)) >= 0 && tabs->currentWidget() != w)
                return true;
    return false;
}

// A control a window makes, as opposed to a part Qt builds inside one of its own
// controls (a scroll bar it keeps hidden, a closed list's popup, a tab bar's scroll
// buttons), which it exposes with the invisible state.
bool MadeByTheWindow(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    // A window counts as made by the program even when it has a parent, as a dialog may.
    if (!parent || widget->isWindow())
        return widget->isWindow();
    // A popup is a window too, but its children are the insides of a closed list, so they don't
    // count by this rule.
    if ((parent->isWindow() && parent->windowType() != Qt::Popup) ||
        qobject_cast<const QGroupBox*>(parent) || qobject_cast<const QStatusBar*>(parent))
        return true;
    // Two parents up is a tab widget either for a page, which has an index, or for a part such as
    // a tab bar's scroll button, for which indexOf gives -1.
    if (auto* tabs = qobject_cast<const QTabWidget*>(parent->parentWidget()))
        return tabs->indexOf(const_cast<QWidget*>(widget)) >= 0;
    // A control lying directly on a page is one level deeper: control, page, stack, tab widget.
    // Here the parent is the one that must have an index.
    const QWidget* grand = parent->parentWidget();
    if (auto* tabs = grand ? qobject_cast<const QTabWidget*>(grand->parentWidget()) : nullptr)
        return tabs->indexOf(const_cast<QWidget*>(parent)) >= 0;
    // The content of a scroll area sits on its viewport, so the area is the grandparent; its
    // scroll bars are not its widget() and fail the test.
    auto* area = grand ? qobject_cast<const QScrollArea*>(grand) : nullptr;
    return area && area->widget() == widget;
}

// One row of a window's table. The widget is given as a function, so it is looked up when the row
// is checked, not when the table is built; the name must match exactly, and an empty one demands
// an empty name.
struct Expected {
    const char* control; // what the row checks, for the failure message
    std::function<QWidget*()> widget;
    QAccessible::Role role;
    QString name;
};

class AccessibilityTest : public AppFixture {
  protected:
    // Shows `window` and checks its tree: every row of `table` is in it with its role and
    // name, every focusable control has a name, and no hidden control is in it.
    static void CheckWindow(QWidget* window, const std::vector<Expected>& table) {
        window->show();
        // The tree is taken only once the window is on screen, because isVisible() below is false
        // for the controls of a window that isn't shown. A failed ASSERT leaves just this
        // function, so a test that checks several windows goes on to the next.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const std::vector<QAccessibleInterface*> tree =
            TreeOf(QAccessible::queryAccessibleInterface(window));
        for (const Expected& row : table) {
            SCOPED_TRACE(row.control);
            QWidget* widget = row.widget();
            // Nodes are matched by the object behind them, because names aren't unique: the image
            // view and the image in it are both "Morse code output".
            const auto found = std::find_if(tree.begin(), tree.end(),
                                            [&](auto* node) { return node->object() == widget; });
            ASSERT_NE(found, tree.end()) << "not in the tree";
            EXPECT_EQ((*found)->role(), row.role);
            EXPECT_EQ((*found)->text(QAccessible::Name), row.name);
        }
        for (QAccessibleInterface* node : tree) {
            auto* widget = qobject_cast<QWidget*>(node->object());
            // Not every node need have an object behind it, hence the "?" for the class; the
            // checks below apply to widgets alone.
            const QString what = QStringLiteral("%1 %2").arg(
                node->object() ? node->object()->metaObject()->className() : "?",
                node->object() ? node->object()->objectName() : QString());
            // A name is demanded only where the Tab key can stop: the control must be visible,
            // enabled and take focus by Tab, besides being reported as focusable.
            if (node->state().focusable && widget && widget->isVisible() && widget->isEnabled() &&
                widget->focusPolicy() & Qt::TabFocus) {
                EXPECT_FALSE(node->text(QAccessible::Name).isEmpty())
                    << qPrintable(what) << " is focusable and unnamed";
            }
            // Parts Qt builds for itself and pages behind the current tab are left out, since both
            // may rightly be hidden. Anything else found hidden here is a control that a screen
            // reader would offer though nobody can see it.
            if (widget && MadeByTheWindow(widget) && !OnHiddenTabPage(widget)) {
                EXPECT_TRUE(widget->isVisible()) << qPrintable(what) << " is hidden";
            }
        }
        window->hide();
    }
};

// Panels are told apart by the order in which findChildren meets the labels; 0 is the one that
// shows the run's status.
QWidget* Panel(int index) {
    return MainForm->StatusBar1->findChildren<QLabel*>().at(index);
}

TEST_F(AccessibilityTest, MainWindowTree) {
    using enum QAccessible::Role;
    CheckWindow(
        MainForm,
        {
            {"input box", [] { return MainForm->RichEdit1; }, EditableText, "Text input"},
            {"output box", [] { return MainForm->RichEdit2; }, EditableText, "Text output"},
            {"code image view", [] { return MainForm->ScrollBox1; }, Client, "Morse code output"},
            {"code image", [] { return MainForm->Image1; }, Graphic, "Morse code output"},
            {"Go", [] { return MainForm->GoBtn; }, PushButton, "Go!"},
            {"Stop", [] { return MainForm->StopBtn; }, PushButton, "Stop"},
            {"Pause", [] { return MainForm->PauseBtn; }, PushButton, "Pause"},
            {"Clear", [] { return MainForm->ClearTextBtn; }, PushButton, "Clear Text Boxes"},
            {"Load text", [] { return MainForm->LoadTextBtn; }, PushButton, "Load Text File..."},
            {"Save text", [] { return MainForm->SaveTextBtn; }, PushButton, "Save Input Text..."},
            {"Chart", [] { return MainForm->ViewChartBtn; }, PushButton, "View Morse Chart..."},
            {"Load image", [] { return MainForm->LoadImageBtn; }, PushButton, "Load Image..."},
            {"Save image", [] { return MainForm->SaveImageBtn; }, PushButton, "Save Image..."},
            {"Settings", [] { return MainForm->SettingsBtn; }, PushButton, "Settings..."},
            {"About", [] { return MainForm->AboutBtn; }, PushButton, "About..."},
            {"Exit", [] { return MainForm->ExitBtn; }, PushButton, "Exit"},
            {"status bar", [] { return MainForm->StatusBar1; }, StatusBar, ""},
            {"status panel", [] { return Panel(0); }, StaticText, "Ready."},
        });
    // The row count is told by the description, so the image's name stays the same whatever it
    // shows.
    EXPECT_EQ(MainForm->Image1->accessibleDescription(), "0 rows");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(MainForm->RichEdit1)
                  ->relations(QAccessible::Label)
                  .value(0)
                  .first->object(),
              MainForm->Label2)
        << "the input box is labelled by its label";
}

TEST_F(AccessibilityTest, SettingsWindowTreeOnBothPages) {
    using enum QAccessible::Role;
    TSettingsForm* form = SettingsForm;
    const std::vector<Expected> sound = {
        // On Linux a list's name is its current item; its label comes by the relation.
        {"WPM", [form] { return form->WPMBox; }, ComboBox, "15 wpm"},
        {"pages", [form] { return form->PageControl1; }, Client, "Settings pages"},
        {"Pitch", [form] { return form->PitchEdit; }, SpinBox, "Pitch (WAV file Hz)"},
        {"Dot", [form] { return form->DotLengthEdit; }, SpinBox, "Dot duration"},
        {"Letter pause", [form] { return form->LetterPauseEdit; }, SpinBox,
         "Pause between each letter"},
        {"Default", [form] { return form->DefaultBtn1; }, PushButton, "Default"},
        {"OK", [form] { return form->OKBtn; }, PushButton, "OK"},
        {"Save", [form] { return form->SaveSettingsBtn; }, PushButton, "Save Settings"},
    };
    const std::vector<Expected> image = {
        {"Image width", [form] { return form->ImageWidthEdit; }, SpinBox, "Image width (pixels)"},
        {"Row space", [form] { return form->RowSpaceEdit; }, SpinBox,
         "Space between each row (pixels)"},
        {"Canvas button", [form] { return form->CanvasBtn; }, PushButton, "Canvas..."},
        {"Canvas swatch", [form] { return form->CanvasImage; }, Graphic, "Canvas colour"},
        {"Dot swatch", [form] { return form->DotImage; }, Graphic, "Dot colour"},
        {"Dash swatch", [form] { return form->DashImage; }, Graphic, "Dash colour"},
        {"Space swatch", [form] { return form->SpaceImage; }, Graphic, "Space colour"},
    };
    // CheckWindow passes over controls on a page that isn't current, so each page is brought to
    // the front before its own table is checked.
    form->PageControl1->setCurrentIndex(0);
    CheckWindow(form, sound);
    const auto labels =
        QAccessible::queryAccessibleInterface(form->WPMBox)->relations(QAccessible::Label);
    // Labelled by its own label, and by its group's title as every control in a group is.
    std::vector<QString> labelNames;
    for (const auto& label : labels)
        labelNames.push_back(label.first->text(QAccessible::Name));
    // The comparison includes the order: the list's own label comes first, the group's title
    // second.
    EXPECT_EQ(labelNames, (std::vector<QString>{"WPM:", "Sound pitch and duration"}));
    form->PageControl1->setCurrentIndex(1);
    CheckWindow(form, image);
}

TEST_F(AccessibilityTest, ChartAndAboutWindowTrees) {
    using enum QAccessible::Role;
    // The view and the image in it share a name and differ in role, so the two rows can't stand in
    // for each other.
    CheckWindow(ChartForm,
                {
                    {"chart", [] { return ChartForm->Image1; }, Graphic, "Morse chart"},
                    {"chart view", [] { return ChartForm->ScrollBox1; }, Client, "Morse chart"},
                    {"Ok", [] { return ChartForm->BitBtn1; }, PushButton, "Ok"},
                    {"Copy", [] { return ChartForm->CopyBtn; }, PushButton, "Copy to Clipboard"},
                });
    CheckWindow(AboutForm, {{"OK", [] { return AboutForm->Button1; }, PushButton, "OK"}});
}

TEST_F(AccessibilityTest, TheProgramFolderLabelIsNoPartOfAnyWindow) {
    // The walk starts at the application object, above the top-level windows, instead of taking
    // the forms one by one.
    const std::vector<QAccessibleInterface*> tree =
        TreeOf(QAccessible::queryAccessibleInterface(qApp));
    for (QAccessibleInterface* node : tree)
        EXPECT_NE(node->object(), MainForm->DirLbl);
    // Absence from the tree alone could have other causes, so the parent chain is checked as well.
    EXPECT_FALSE(MainForm->isAncestorOf(MainForm->DirLbl));
}

TEST_F(AccessibilityTest, SwatchValueIsItsColourAndFollowsIt) {
    // One interface is kept across the colour change, so the later reads prove that the value is
    // worked out when asked for and not stored at the first query.
    QAccessibleInterface* swatch = QAccessible::queryAccessibleInterface(SettingsForm->DotImage);
    EXPECT_EQ(swatch->text(QAccessible::Value), "red 0, green 0, blue 255");
    // The answer has to be queued before the click, because the choice is made and applied by the
    // time click() returns.
    dialogs.colours.push_back(RgbColour(255, 128, 0));
    SettingsForm->DotBtn->click();
    EXPECT_EQ(swatch->text(QAccessible::Value), "red 255, green 128, blue 0");
    EXPECT_EQ(swatch->text(QAccessible::Description), "red 255, green 128, blue 0");
}

// The name changes the accessibility layer sends for the first status panel, with the
// fake clock's time.
struct Announcement {
    // Counted from the fake clock's origin, not from the start of the test or the run.
    long long ms;
    QString text;
    bool operator==(const Announcement&) const = default;
};
// Qt takes the update handler as a plain function pointer with no room for user data, so the
// recorder reaches the running test through these globals. AnnouncementTest::SetUp points them at
// its own members before it installs the handler.
std::vector<Announcement>* announcements = nullptr;
// The boxes shown as alerts, with their texts.
std::vector<QString>* alerts = nullptr;
QObject* announcingPanel = nullptr;
const FakeClock* announcingClock = nullptr;

// Keeps two kinds of event and drops the rest: alerts raised by message boxes, and name changes of
// the watched panel. It doesn't pass events on to the handler it replaced. A name change carries
// no text, so the new name is read from the interface while the event is being handled.
void RecordAnnouncement(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Alert)
        if (auto* box = qobject_cast<QMessageBox*>(event->object()))
            alerts->push_back(box->text());
    if (event->type() == QAccessible::NameChanged && event->object() == announcingPanel)
        announcements->push_back(
            {std::chrono::duration_cast<std::chrono::milliseconds>(announcingClock->Elapsed())
                 .count(),
             event->accessibleInterface()->text(QAccessible::Name)});
}

// The platform's accessibility layer, which passes events on only while it is active.
QPlatformAccessibility& PlatformAccessibility() {
    // This goes through Qt's private headers, which promise no compatibility between Qt releases.
    return *QGuiApplicationPrivate::platformIntegration()->accessibility();
}

// Records what would be spoken while a test runs, stamped with fake time, so tests can compare
// texts and exact milliseconds without waiting for real time.
class AnnouncementTest : public AccessibilityTest {
  protected:
    void SetUp() override {
        AccessibilityTest::SetUp();
        InstallRecordingTone();
        // The globals are filled before the handler goes in, and the layer is made active last, so
        // the first event already finds the vectors, the panel and the clock.
        announcements = &recorded;
        alerts = &alerted;
        announcingPanel = Panel(0);
        announcingClock = &clock;
        previous = QAccessible::installUpdateHandler(RecordAnnouncement);
        // As when a screen reader listens: without one, Qt sends no events at all.
        PlatformAccessibility().setActive(true);
    }
    void TearDown() override {
        // Undone in reverse and before the base class's TearDown, so that events sent while the
        // fixture is taken down don't reach the recorder.
        PlatformAccessibility().setActive(false);
        QAccessible::installUpdateHandler(previous);
        AccessibilityTest::TearDown();
    }
    // The fake time now. Tests take it before a run and add their delays to it, since recorded
    // times share its origin.
    long long StartMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Elapsed()).count();
    }

    std::vector<Announcement> recorded;
    std::vector<QString> alerted;
    QAccessible::UpdateHandler previous = nullptr;
};

TEST_F(AnnouncementTest, RunStartPauseResumeStopAreAnnouncedAtOnce) {
    const long long t0 = StartMs();
    // The clicks are booked before the run starts, and RunUntilIdle then steps the fake time
    // through them: pause at t0 + 10, resume by the same button at t0 + 5000, stop at t0 + 5100.
    clock.After(10ms, [] { MainForm->PauseBtn->click(); });
    clock.After(5000ms, [] { MainForm->PauseBtn->click(); });
    clock.After(5100ms, [] { MainForm->StopBtn->click(); });
    MainForm->RichEdit1->setPlainText("ab");
    MainForm->GoBtnClick();
    clock.RunUntilIdle();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front(), (Announcement{t0, "Playing."}));
    std::vector<QString> texts;
    for (const Announcement& a : recorded)
        texts.push_back(a.text);
    // The first letter's progress comes within a second of "Playing." and is left out.
    EXPECT_EQ(texts, (std::vector<QString>{"Playing.", "Process paused.", "Playing.",
                                           "Process stopped. Ready."}));
    // Entry 2 is the second "Playing.". The pause comes 10 ms after the first text and the stop
    // 100 ms after this one, so the one-second limit on progress must not hold back changes of
    // state.
    EXPECT_EQ(recorded[2].ms, t0 + 5000) << "resumed at once";
}

TEST_F(AnnouncementTest, ProgressIsAnnouncedAtMostOnceASecondAndTheEndAlways) {
    const long long t0 = StartMs();
    // Eleven letters of about 600 ms each: every letter changes the progress text.
    MainForm->RichEdit1->setPlainText("eeeeeeeeeee");
    MainForm->GoBtnClick();
    clock.RunUntilIdle();
    // The least a long run can give is the start, one progress text and the end.
    ASSERT_GE(recorded.size(), 3u);
    EXPECT_EQ(recorded.front().text, "Playing.");
    EXPECT_EQ(recorded.back().text, "Ready.");
    int progress = 0;
    // Far enough in the past for the first progress text to pass the gap check: at 1200 ms the
    // difference is 1001200.
    long long lastProgressMs = -1000000;
    for (const Announcement& a : recorded)
        if (a.text.contains(QStringLiteral("Playing letter"))) {
            // Only progress texts are measured against each other; "Playing." and "Ready." may
            // fall closer to them.
            EXPECT_GE(a.ms - lastProgressMs, 1000) << qPrintable(a.text);
            lastProgressMs = a.ms;
            ++progress;
        }
    // Eleven letters take about 6600 ms, so a one-second limit leaves room for several texts but
    // not for eleven. Both bounds are loose, to keep the test independent of exact letter lengths.
    EXPECT_GE(progress, 2) << "a long run still tells its progress now and then";
    EXPECT_LT(progress, 11) << "not every letter";
    // Guards the test itself: a run too short would meet the upper bound without any limiting.
    EXPECT_GT(clock.Elapsed(), std::chrono::milliseconds(t0) + 3s);
}

TEST_F(AnnouncementTest, TheSameTextAgainIsAnnouncedAgain) {
    MainForm->RichEdit1->setPlainText("e");
    MainForm->GoBtnClick();
    clock.RunUntilIdle();
    // The record isn't cleared between the runs, so this count is also the index of the second
    // run's first entry.
    const size_t first = recorded.size();
    MainForm->GoBtnClick();
    clock.RunUntilIdle();
    // Both runs must give the same number of texts; if a repeated text were dropped, the total
    // would fall short of twice the first.
    ASSERT_EQ(recorded.size(), 2 * first);
    EXPECT_EQ(recorded[first].text, "Playing.");
}

TEST_F(AnnouncementTest, EveryBoxOfTheDialogServiceIsAnAlert) {
    QtDialogService service;
    SetDialogs(&service);
    // Each box is answered by its default button as soon as it is shown.
    const auto answerNextBox = [] {
        // A modal box holds its caller until it is answered, so the answer is booked before the
        // box opens; the zero timer then fires in the event loop the box runs.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->defaultButton() ? box->defaultButton()->click() : box->accept();
        });
    };
    answerNextBox();
    SettingsForm->SaveSettingsBtn->click();
    answerNextBox();
    service.MessageDlg("Error playing morse code. - GoBtnClick()", MsgDlgType::mtError, false);
    answerNextBox();
    service.ShowException("Disk full");
    // The service is a local of this test, so the fixture's dialogs must be back in place before
    // it goes out of scope.
    SetDialogs(&dialogs);
    // Texts come in the order the boxes were shown. "Disk full" went in without a full stop and is
    // shown with one.
    EXPECT_EQ(alerted,
              (std::vector<QString>{"Settings saved.", "Error playing morse code. - GoBtnClick()",
                                    "Disk full."}));
}

// Every control the Tab key reaches shows that it has the focus: it looks different
// with the focus than without it.
TEST_F(AccessibilityTest, TheFocusIsVisibleOnEveryControlTabReaches) {
    // Only the current page's controls can be reached by Tab, so for the settings window this
    // covers the image page and what lies outside the pages.
    SettingsForm->PageControl1->setCurrentIndex(1);
    for (QWidget* window : std::vector<QWidget*>{MainForm, SettingsForm, ChartForm, AboutForm}) {
        window->show();
        window->activateWindow();
        // Keyboard focus belongs to the active window; without this wait focusWidget() could be
        // null or in another window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QApplication::processEvents();
        // A control that already had the focus would be pictured with its ring, and the comparison
        // with its focused look would then find no difference.
        if (QWidget* focused = window->focusWidget())
            focused->clearFocus();
        QApplication::processEvents();
        // The control and a few pixels around it, where a focus ring would be.
        const auto look = [window](QWidget* control) {
            // In window coordinates, three pixels more on each side: a 100 by 20 button is
            // pictured as 106 by 26, starting 3 pixels up and left of it.
            const QRect area(control->mapTo(window, QPoint(-3, -3)), control->size() + QSize(6, 6));
            return window->grab(area).toImage();
        };
        // Pictures of all visible controls are taken before the first Tab, while none has the
        // focus.
        std::map<QWidget*, QImage> unfocused;
        for (QWidget* control : window->findChildren<QWidget*>())
            if (control->isVisible())
                unfocused[control] = look(control);
        std::set<QWidget*> reached;
        // Tab goes round in a circle, so the first control met twice ends the walk; the limit of
        // 100 ends it should the circle never close.
        for (int presses = 0; presses < 100; ++presses) {
            // The key goes to the window and not to a chosen widget, so Qt's own focus handling
            // decides where it leads.
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
            QWidget* control = QApplication::focusWidget();
            ASSERT_NE(control, nullptr);
            if (!reached.insert(control).second)
                break;
            SCOPED_TRACE(qPrintable(
                QStringLiteral("%1 %2 in %3")
                    .arg(control->metaObject()->className(),
                         QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name),
                         window->windowTitle())));
            // The at() also requires that the control was visible when the first pictures were
            // taken: it throws for one that has none.
            EXPECT_NE(look(control), unfocused.at(control));
        }
        EXPECT_FALSE(reached.empty());
        window->hide();
    }
}

} // namespace
