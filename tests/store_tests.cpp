// Settings.dat: loading at start-up, saving with every message, and never losing the
// old store.
#include "support/AppFixture.h"
#include "support/FilePermissions.h"
#include "support/RecordingSoundBuffer.h"

#include "app/Application.h"
#include "app/TMainForm.h"
#include "platform/TButton.h"
#include "platform/TCSpinEdit.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The store as a save writes it: 7, 9 and 4 numbers on three lines, each ended by CR LF.
const QByteArray Defaults =
    "2 11000 40 200 100 200 250\r\n589 5 5 2 3 8 3 7 10\r\n16777215 16711680 16711680 16777215\r\n";

// Starts the program from a folder holding the tone and, when given, a Settings.dat.
class StoreTest : public AppFixture {
  protected:
    // Empty because googletest calls it before the test body, when the store is not chosen yet.
    // Tests call Start instead, and those that start several times call TearDown between starts.
    void SetUp() override {}
    void Start(const std::optional<QByteArray>& store) {
        // Set before the fixture's SetUp, since PrepareFolder reads it to fill the folder.
        store_ = store;
        AppFixture::SetUp();
    }
    void PrepareFolder(const QString& path) override {
        CopyToneSample(path);
        // No value means no file at all; an empty array would still create an empty Settings.dat.
        if (store_) {
            QFile file(path + "/Settings.dat");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*store_);
            file.close();
            // Leaves the owner write permission and nothing else, so reading is denied wherever
            // permission bits bind.
            if (unreadable_)
                file.setPermissions(QFile::WriteOwner);
        }
    }
    QString StorePath() const { return folder.path() + "/Settings.dat"; }
    // The file's exact bytes, line ends included. "(missing)" keeps a store that cannot be opened
    // apart from an empty one.
    QByteArray Stored() const {
        QFile file(StorePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // The values the store would hold, read from the window: line 1, 2 and 3 as text.
    QString Values() const {
        const TSettingsForm& s = *SettingsForm;
        QStringList values = {QString::number(s.WPMBox->currentIndex())};
        for (TCSpinEdit* box :
             {s.PitchEdit, s.DotLengthEdit, s.DashLengthEdit, s.DotDashPauseEdit, s.SpacePauseEdit,
              s.LetterPauseEdit, s.ImageWidthEdit, s.TopIndentEdit, s.LeftIndentEdit,
              s.LineHeightEdit, s.DotWidthEdit, s.DashWidthEdit, s.DotDashSpaceEdit,
              s.SymbolSpaceEdit, s.RowSpaceEdit})
            values << box->Text();
        for (TImage* swatch : {s.CanvasImage, s.DotImage, s.DashImage, s.SpaceImage})
            values << QString::number(TSettingsForm::ColourOf(*swatch));
        return values.join(' ');
    }

    std::optional<QByteArray> store_;
    // Must be set before Start to have an effect.
    bool unreadable_ = false;
};

TEST_F(StoreTest, LoadingAndSavingEachKindOfStore) {
    struct Case {
        const char* name;
        std::optional<QByteArray> store;
        // What Values() gives after start-up.
        QString loaded;
        // The file's bytes after a save; left empty, the case checks loading alone.
        QByteArray saved;
    };
    const QString defaults =
        "2 11000 40 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215";
    // Line breaks do not matter when loading, but a save writes three lines. Numbers out of range
    // are clamped: 12345 becomes 9999, a line height of 0 becomes 1, a dot length of -5 becomes 1.
    // The first unreadable number ends the reading and the remaining fields keep their defaults:
    // after "45 x 99 99" the dash is still 200, and after 99999999999 the dot stays 40 and the 5
    // is not used. A preset index is held within 0 to 5, so 99 loads as 5 and -5 as 0.
    const std::vector<Case> cases = {
        {"no store", std::nullopt, defaults, Defaults},
        {"the example lines", Defaults, defaults, Defaults},
        {"one line", "4 11000 35 170 70 240 160 600 6 7 3 4 9 2 8 11 255 65280 16711680 0",
         "4 11000 35 170 70 240 160 600 6 7 3 4 9 2 8 11 255 65280 16711680 0",
         "4 11000 35 170 70 240 160\r\n600 6 7 3 4 9 2 8 11\r\n255 65280 16711680 0\r\n"},
        {"one number per line",
         QByteArray("1\n9000\n35\n200\n110\n1020\n650\n589\n5\n5\n2\n3\n8\n3\n7\n10\n") +
             "16777215\n16711680\n16711680\n16777215\n",
         "1 9000 35 200 110 1020 650 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         {}},
        {"clamped",
         "2 11000 40 200 100 200 250 12345 5 5 0 3 8 3 7 10 16777215 16711680 16711680 16777215",
         "2 11000 40 200 100 200 250 9999 5 5 1 3 8 3 7 10 16777215 16711680 16711680 16777215",
         {}},
        {"signs and blanks",
         "  +3\t11000 \r\n\r\n -5 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 "
         "16777215 trailing",
         "3 11000 1 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         {}},
        {"truncated",
         "3 12000 50",
         "3 12000 50 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         {}},
        {"garbled",
         "4 11500 45 x 99 99",
         "4 11500 45 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         {}},
        {"beyond 32 bits",
         "1 11200 99999999999 5",
         "1 11200 40 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         {}},
        {"preset index past the list",
         "99 11000 40 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         "5 11000 40 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         "5 11000 40 200 100 200 250\r\n589 5 5 2 3 8 3 7 10\r\n16777215 16711680 16711680 "
         "16777215\r\n"},
        {"preset index below the list",
         "-5 11000 40 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         "0 11000 40 200 100 200 250 589 5 5 2 3 8 3 7 10 16777215 16711680 16711680 16777215",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.store);
        // Even a cut or garbled store loads without a message.
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(Values(), c.loaded);
        if (!c.saved.isEmpty()) {
            SettingsForm->SaveSettingsBtnClick();
            EXPECT_EQ(Stored(), c.saved);
            // An assertion, since back() on an empty list is undefined.
            ASSERT_FALSE(dialogs.boxes.empty());
            EXPECT_EQ(dialogs.boxes.back(),
                      (ScriptedDialogs::Box{"plain", "Settings saved.", MsgDlgType::mtCustom}));
        }
        // Ends this run of the program so that the next Start gets a new one. The recorded boxes
        // are cleared separately, or they would count against the next case.
        TearDown();
        dialogs.boxes.clear();
    }
}

TEST_F(StoreTest, CustomIndexIsShownButTheDurationsStayLocked) {
    // Index 5 is the last preset, "Custom". The store ends after its first line, so the picture
    // settings keep their defaults.
    Start(QByteArray("5 11000 40 200 100 200 250"));
    EXPECT_EQ(SettingsForm->WPMBox->currentText(), "Custom");
    EXPECT_TRUE(SettingsForm->DotLengthEdit->isReadOnly());
    EXPECT_TRUE(SettingsForm->LetterPauseEdit->isReadOnly());
    EXPECT_EQ(MainForm->StatusBar1->PanelText(1), "Speed: custom");
}

TEST_F(StoreTest, AStoredPitchOtherThanTheShownOnePreviewsOnceAtStartUp) {
    // 11000 is the pitch shown without a store, so 11100 changes the field and 11000 does not.
    for (auto [store, previews] : {std::pair<const char*, size_t>{"2 11100", 1}, {"2 11000", 0}}) {
        SCOPED_TRACE(store);
        Start(QByteArray(store));
        // With the tone loaded, zero previews in the second case come from the unchanged pitch and
        // not from missing sound.
        ASSERT_TRUE(MainForm->SoundsLoaded);
        // The store is read again by a Settings window made as start-up makes it, after
        // the main window, with the preview's voice recorded.
        const auto preview = InstallRecordingPreview();
        // The global pointer owns the window here: the old one is deleted and the new one stored
        // in its place, which leaves TearDown a live window.
        delete SettingsForm;
        // The current folder is the program's folder just while the window is made, and is put
        // back right after.
        QDir::setCurrent(folder.path());
        SettingsForm = CreateSettingsForm();
        QDir::setCurrent(startFolder);
        // The preview plays while the window is being made, which is why the recorder is installed
        // before that.
        EXPECT_EQ(preview->requests.size(), previews);
        for (const auto& request : preview->requests)
            EXPECT_EQ(request.length, 120ms);
        TearDown();
    }
}

TEST_F(StoreTest, ReadOnlyStoreAsksFirst) {
    struct Case {
        const char* name;
        MsgDlgBtn answer;
        std::vector<ScriptedDialogs::Box> boxes;
        bool saved;
    };
    const ScriptedDialogs::Box question = {
        "message", "The settings file is read-only. Do you want to make this file write able?",
        MsgDlgType::mtConfirmation};
    const std::vector<Case> cases = {
        {"No",
         MsgDlgBtn::mbNo,
         {question, {"plain", "Settings NOT saved.", MsgDlgType::mtCustom}},
         false},
        {"Yes",
         MsgDlgBtn::mbYes,
         {question, {"plain", "Settings saved.", MsgDlgType::mtCustom}},
         true},
    };
    // One line only, so that a save, which writes three, can be told from the old content.
    const QByteArray old = "3 11000 40 200 100 200 250\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(old);
        // Done after Start, so the store was loaded normally and the permission matters to the
        // save alone.
        QFile::setPermissions(StorePath(), QFile::ReadOwner | QFile::ReadGroup);
        dialogs.answers = {c.answer};
        SettingsForm->SaveSettingsBtnClick();
        EXPECT_EQ(dialogs.boxes, c.boxes);
        // The old file ends after its first line. Finding "589", the image width, right behind it
        // shows that the window's values were written.
        EXPECT_EQ(Stored().startsWith("3 11000 40 200 100 200 250\r\n589"), c.saved);
        // Yes leaves the store writable; No leaves it read-only.
        EXPECT_EQ(QFileInfo(StorePath()).permission(QFile::WriteOwner), c.saved);
        if (c.saved) {
            EXPECT_TRUE(QFileInfo(StorePath()).permission(QFile::ReadGroup))
                << "only write permission is added";
        }
        TearDown();
        dialogs.boxes.clear();
    }
}

TEST_F(StoreTest, APermissionChangeThatFailsIsReported) {
    // A read-only store owned by someone else: its permissions cannot be changed.
    Start(QByteArray("2 11000\r\n"));
    const QByteArray path = QFile::encodeName(StorePath());
    // Giving a file to another user needs privileges, so an ordinary account skips the test.
    if (::chown(path.constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "the store cannot be given to another user here";
    ::chmod(path.constData(), 0444);
    // Yes makes the program try the permission change, which is the step that has to fail.
    dialogs.answers = {MsgDlgBtn::mbYes};
    {
        // The block confines `obey` to the save, so the checks after it run without it.
        ObeyFilePermissions obey;
        if (!obey.Active())
            GTEST_SKIP() << "permission bits cannot be made to bind here";
        SettingsForm->SaveSettingsBtnClick();
    }
    // Two boxes are needed before boxes[1] is read: the question, then the error.
    ASSERT_EQ(dialogs.boxes.size(), 2u) << ::testing::PrintToString(dialogs.boxes);
    EXPECT_EQ(dialogs.boxes[1],
              (ScriptedDialogs::Box{"message",
                                    "Unable to make the settings file write able. Please make sure "
                                    "it is not on a write protected disk.",
                                    MsgDlgType::mtError}));
    EXPECT_EQ(Stored(), "2 11000\r\n");
}

TEST_F(StoreTest, AnUnwritableFolderKeepsTheOldStoreAndItsPermissions) {
    using Box = ScriptedDialogs::Box;
    const Box question = {
        "message", "The settings file is read-only. Do you want to make this file write able?",
        MsgDlgType::mtConfirmation};
    const Box notSaved = {
        "message", "Settings were not saved. Please make sure the disk is not write protected.",
        MsgDlgType::mtError};
    struct Case {
        const char* name;
        // Set before the save and expected again after it.
        QFile::Permissions store;
        std::vector<Box> boxes;
    };
    const std::vector<Case> cases = {
        {"a writable store", QFile::ReadOwner | QFile::WriteOwner, {notSaved}},
        // Made writable on Yes, then put back when the save fails.
        {"a read-only store", QFile::ReadOwner | QFile::ReadGroup, {question, notSaved}},
    };
    const QByteArray old = "4 11000 40 200 100 200 250\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(old);
        // Makes the window differ from the store, so an unchanged file proves that nothing was
        // written.
        SettingsForm->PitchEdit->SetValue(12000);
        QFile::setPermissions(StorePath(), c.store);
        // Without write permission on the folder no file can be created or renamed in it, though
        // the store's own permissions can still be changed. The save is expected to fail even when
        // the store itself is writable.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
        // Used by the read-only case; the writable one asks nothing.
        dialogs.answers = {MsgDlgBtn::mbYes};
        {
            ObeyFilePermissions obey;
            if (!obey.Active())
                GTEST_SKIP() << "permission bits cannot be made to bind here";
            SettingsForm->SaveSettingsBtnClick();
        }
        // The folder gets its write permission back before TearDown, because its files could not
        // be deleted without it.
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(Stored(), old);
        EXPECT_EQ(dialogs.boxes, c.boxes);
        // Qt also reports what the current user may do, as ReadUser and WriteUser. Those bits
        // depend on who runs the test, so they are masked out before comparing with the owner and
        // group bits.
        EXPECT_EQ(QFile::permissions(StorePath()) &
                      ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser),
                  c.store);
        TearDown();
        dialogs.boxes.clear();
    }
}

TEST_F(StoreTest, AnUnreadableStoreIsReportedAndIgnored) {
    // Set ahead of Start, which writes the store and takes its read permission away.
    unreadable_ = true;
    {
        // Has to cover Start, because the store is read during start-up.
        ObeyFilePermissions obey;
        if (!obey.Active())
            GTEST_SKIP() << "permission bits cannot be made to bind here";
        Start(QByteArray("4 12000"));
    }
    // 12000 from the store was not taken; the default pitch stands.
    EXPECT_EQ(SettingsForm->PitchEdit->Value(), 11000);
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ScriptedDialogs::Box>{
                  {"message", "Settings were not loaded. Please make sure the disk is accessable.",
                   MsgDlgType::mtError}}));
}

} // namespace
