// A middle-click paste of the input box's own selection, on a display whose window system
// keeps a selection (the offscreen platform keeps none, so this program runs under a
// virtual X server).
#include "support/AppFixture.h"

#include "app/TMainForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class PasteTest : public AppFixture {};

TEST_F(PasteTest, MiddleClickPastingTheBoxsOwnSelectionKeepsTheText) {
    if (!QGuiApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this display keeps no selection";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    QPlainTextEdit& box = *MainForm->RichEdit1;
    box.setFocus();
    QTest::keyClicks(&box, "hello world again");
    QWidget* area = box.viewport();
    const QPoint firstWord = box.cursorRect(box.document()->find("hello")).center();
    const QPoint secondWord = box.cursorRect(box.document()->find("world")).center();

    // Paste, select a word by double-clicking it, paste the selection elsewhere.
    QTest::mouseClick(area, Qt::MiddleButton, {}, firstWord);
    QTest::mouseDClick(area, Qt::LeftButton, {}, firstWord);
    QTest::mouseClick(area, Qt::MiddleButton, {}, secondWord);

    EXPECT_TRUE(box.toPlainText().startsWith("hello "));
    EXPECT_EQ(box.toPlainText().count("hello"), 2) << "the selected word was pasted once";
    EXPECT_TRUE(box.toPlainText().endsWith(" again"));
}

} // namespace
