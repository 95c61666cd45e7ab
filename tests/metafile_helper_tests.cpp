// The metafile helper process: real metafiles through the real helper, and a stand-in
// helper that crashes, hangs or breaks a limit on request.
#include "support/AppFixture.h"
#include "support/MetafileBuilder.h"

#include "app/TMainForm.h"
#include "files/MetafileHelper.h"
#include "files/MetafileHelperProcess.h"
#include "files/PictureFiles.h"
#include "platform/FrameworkError.h"

#include "platform/TButton.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Worse than any limit the helper has, yet short of a test's timeout.
constexpr qint64 WithinTheLimitsMs = 15000;

// The helper on its own: no window.
class MetafileHelperTest : public ::testing::Test {
  protected:
    // The error a metafile gives through the program's helper, and how long it took.
    QString RenderError(const QByteArray& bytes, MetafileKind kind) {
        QElapsedTimer timer;
        timer.start();
        QString error = "(no error)";
        try {
            RenderMetafile(bytes, kind);
        } catch (const FrameworkError& e) {
            error = QString::fromStdString(e.what());
        }
        elapsedMs = timer.elapsed();
        return error;
    }
    qint64 elapsedMs = 0;
};

// The helper as Load Image runs it, beside the program's windows.
class MetafileLoadTest : public AppFixture {};

// An EMF of a thousand by a thousand pixels drawing `lines` lines.
QByteArray EmfOfLines(int lines) {
    QByteArray drawing;
    EmfRecord(drawing, 27, {0, 0}); // move to
    for (int i = 0; i < lines; ++i)
        EmfRecord(drawing, 54,
                  {static_cast<std::uint32_t>(i % 1000),
                   static_cast<std::uint32_t>((i * 7) % 1000)}); // line to
    return Emf(1000, 1000, drawing);
}

TEST_F(MetafileHelperTest, NormalMetafilesRenderThroughTheHelper) {
    // The EMF's bounds are inclusive: 0 to 119 by 0 to 79 pixels.
    const QImage emf = RenderMetafile(Emf(120, 80), MetafileKind::Enhanced);
    EXPECT_EQ(emf.size(), QSize(119, 79));
    EXPECT_NE(emf.pixel(60, 40), emf.pixel(1, 1)) << "the rectangle is drawn";
    const QImage wmf = RenderMetafile(Wmf(100, 50), MetafileKind::WindowsMetafile);
    EXPECT_EQ(wmf.size(), QSize(100, 50));
    EXPECT_NE(wmf.pixel(50, 25), wmf.pixel(1, 1)) << "the rectangle is drawn";
}

TEST_F(MetafileHelperTest, AHugeMetafileIsNotValidWithinTheLimits) {
    // 600,000 line records (9.6 MB) once took a minute and gigabytes on the window thread.
    EXPECT_EQ(RenderError(EmfOfLines(600000), MetafileKind::Enhanced), "Metafile is not valid");
    EXPECT_LT(elapsedMs, WithinTheLimitsMs);
}

TEST_F(MetafileHelperTest, AHelperThatMisbehavesGivesNothingWithinTheLimits) {
    const QString standIn = QCoreApplication::applicationDirPath() + "/stand_in_helper";
    for (const char* request : {"crash", "spin", "sleep", "hog", "flood", "unknown"}) {
        SCOPED_TRACE(request);
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(RunMetafileHelper(standIn, request, MetafileKind::Enhanced).isEmpty());
        EXPECT_LT(timer.elapsed(), WithinTheLimitsMs);
    }
    EXPECT_TRUE(RunMetafileHelper(QCoreApplication::applicationDirPath() + "/missing_helper",
                                  "slow", MetafileKind::Enhanced)
                    .isEmpty());
}

TEST_F(MetafileLoadTest, TheWindowKeepsPaintingWhileAHelperJobWorks) {
    int paints = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    MainForm->installEventFilter(&counter);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, MainForm, [] { MainForm->update(); });
    repaint.start(50);
    std::optional<QByteArray> answer;
    MetafileHelperJob job(QCoreApplication::applicationDirPath() + "/stand_in_helper", "slow",
                          MetafileKind::Enhanced);
    QObject::connect(&job, &MetafileHelperJob::Finished,
                     [&answer](const QByteArray& bytes) { answer = bytes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, WithinTheLimitsMs));
    MainForm->removeEventFilter(&counter);
    const QImage image = ImageFromHelperAnswer(*answer);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_GE(paints, 5) << "a second of waiting, a repaint asked for every 50 ms";
}

// A metafile loaded through Load Image while the run's controls are pressed: the load is
// a job of its own, whose deadline ends with it, and a run never starts on top of it.
TEST_F(MetafileLoadTest, AMetafileLoadAndARunNeverInterleave) {
    struct Case {
        const char* name;
        // Pressed while the helper draws; then the helper's answer is awaited and the
        // fake clock runs on for `after`.
        std::function<void()> duringLoad;
        std::chrono::milliseconds after;
        bool pictureShown; // or a run's code image
    };
    const std::vector<Case> cases = {
        // Settings or a file dialog held open for 15 s, past the helper's 10 s deadline.
        {"a load outlasted by a long dialog still shows its picture", [] {}, 15s, true},
        {"Go during the load starts no run", [] { MainForm->GoBtn->click(); }, 15s, true},
        {"Go after the load starts a run on a fresh code image", [] {}, 0s, false},
    };
    QTemporaryDir files;
    int runs = 0;
    QObject::connect(
        MainForm->StatusBar1, &TStatusBar::PanelTextSet,
        [&runs](int panel, const QString& text) { runs += panel == 0 && text == "Playing."; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runs = 0;
        MainForm->RichEdit1->setPlainText("e");
        const QString path = files.path() + "/picture.emf";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Emf(120, 80));
        file.close();
        dialogs.files = {path};
        MainForm->LoadImageBtn->click();
        EXPECT_FALSE(MainForm->GoBtn->isEnabled()) << "no run while the helper draws";
        EXPECT_FALSE(MainForm->LoadImageBtn->isEnabled());
        c.duringLoad();
        ASSERT_TRUE(
            QTest::qWaitFor([] { return MainForm->LoadImageBtn->isEnabled(); }, WithinTheLimitsMs));
        clock.Stall(c.after);
        clock.RunUntilIdle();
        EXPECT_TRUE(MainForm->GoBtn->isEnabled());
        if (!c.pictureShown) {
            MainForm->GoBtn->click();
            clock.RunUntilIdle();
        }
        EXPECT_TRUE(dialogs.boxes.empty());
        const Picture& picture = MainForm->Image1->GetPicture();
        if (c.pictureShown) {
            EXPECT_EQ(picture.AsBitmap(), nullptr) << "the metafile's picture";
            EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(119, 79));
        } else {
            ASSERT_NE(picture.AsBitmap(), nullptr) << "the run's code image";
            EXPECT_EQ(picture.Width(), 589);
        }
        EXPECT_EQ(runs, c.pictureShown ? 0 : 1);
    }
}

TEST_F(MetafileHelperTest, AnswersThatDoNotMatchTheirHeaderAreRefused) {
    QByteArray twoByOne;
    for (std::uint32_t v : {2u, 1u, 0xFFFF0000u, 0xFF00FF00u})
        Put32(twoByOne, v);
    struct Case {
        const char* name;
        QByteArray answer;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"exact", twoByOne, true},
        {"empty", {}, false},
        {"short header", twoByOne.left(6), false},
        {"missing pixels", twoByOne.left(12), false},
        {"extra bytes", twoByOne + "x", false},
        {"zero width", QByteArray(8, '\0'), false},
        {"wider than any picture",
         [] {
             QByteArray a;
             Put32(a, 5000);
             Put32(a, 1);
             return a + QByteArray(20000, '\0');
         }(),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!ImageFromHelperAnswer(c.answer).isNull(), c.valid) << c.name;
}

} // namespace
