// Qt's own dialogs as the program runs them: the filters they show, the colour dialog's
// custom colours, and no configuration written by either.
#include "support/AppFixture.h"

#include "app/TMainForm.h"
#include "platform/QtDialogService.h"
#include "platform/TFileDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace {

// Lets `user` act on the modal dialog of type Dialog that the program opens next.
template <typename Dialog> void WhenShown(std::function<void(Dialog&)> user) {
    // The zero timer fires inside the dialog's own modal loop, so this has to be called just
    // before the call that opens the dialog. That call blocks until the dialog closes, so `user`
    // must accept or reject it.
    QTimer::singleShot(0, [user = std::move(user)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        user(*dialog);
    });
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

class DialogTest : public AppFixture {};

TEST_F(DialogTest, FileDialogsShowTheirFiltersAsWritten) {
    // `shown` holds the entries of the type list, and `firstPatterns` the patterns in force while
    // the first entry is selected.
    struct Case {
        const char* name;
        TFileDialog* dialog;
        QStringList shown;
        QStringList firstPatterns;
    };
    TMainForm& f = *MainForm;
    const std::vector<Case> cases = {
        {"open picture",
         &f.OpenPicDlg,
         {"All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)", "JPEG Image File (*.jpg)",
          "JPEG Image File (*.jpeg)", "Bitmaps (*.bmp)", "Icons (*.ico)",
          "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)", "PNG image (*.png)",
          "GIF image (*.gif)", "All Files (*.*)"},
         {"*.jpg", "*.jpeg", "*.bmp", "*.ico", "*.emf", "*.wmf"}},
        {"save picture", &f.SavePicDlg, {"Bitmaps (*.bmp)", "PNG image (*.png)"}, {"*.bmp"}},
        {"open text", &f.OpenDialog1, {"Text File (*.txt)", "All Files (*.*)"}, {"*.txt"}},
        {"save text", &f.SaveDialog1, {"Text File (*.txt)", "All Files (*.*)"}, {"*.txt"}},
    };
    QtDialogService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.dialog->InitialDir = folder.path();
        const QString picked = folder.path() + "/picked.bmp";
        QStringList shown;
        QStringList patterns;
        std::vector<int> entryAtOpening;
        // The user looks at the list, picks its last entry and names a file.
        const auto pickLastEntry = [&](QFileDialog& dialog) {
            // The name is the one Qt gives this box inside its own file dialog. A native dialog of
            // the desktop would have no such child.
            auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
            entryAtOpening.push_back(types->currentIndex());
            // The same steps run for both openings, so the list of the first is dropped.
            shown.clear();
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
            // Read before the choice below changes it, so these are the patterns the dialog opened
            // with.
            patterns = dialog.findChild<QFileSystemModel*>()->nameFilters();
            types->setCurrentIndex(types->count() - 1);
            // Setting the index in code does not emit activated, which Qt sends only for a user's
            // choice, so it is sent by hand.
            emit types->activated(types->count() - 1);
            dialog.selectFile(picked);
            // QFileDialog makes accept protected, but it is public in QDialog. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog&>(dialog).accept();
        };
        WhenShown<QFileDialog>(pickLastEntry);
        ASSERT_TRUE(service.RunFileDialog(*c.dialog));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(patterns, c.firstPatterns);
        // FilterIndex counts from 1 while the rows of the box count from 0. For the open picture
        // dialog with its ten entries, the last one is row 9 and FilterIndex 10.
        EXPECT_EQ(c.dialog->FilterIndex, c.shown.size());
        EXPECT_EQ(c.dialog->FileName, picked);
        // The second opening starts from the FilterIndex that the first one left. For the ten
        // picture entries the rows seen at opening are 0 and then 9.
        WhenShown<QFileDialog>(pickLastEntry);
        ASSERT_TRUE(service.RunFileDialog(*c.dialog));
        EXPECT_EQ(entryAtOpening, (std::vector<int>{0, static_cast<int>(c.shown.size()) - 1}))
            << "the first entry at first, then the one chosen last";
    }
}

// The names the dialog's file list shows, once it has read at least `expected` of the
// folder's entries.
QStringList ListedNames(QFileDialog& dialog, qsizetype expected) {
    auto* list = dialog.findChild<QListView*>("listView");
    // Qt reads the folder in the background, so rows arrive after the dialog is shown. They are
    // counted under the root index because the model holds more than this one folder.
    QAbstractItemModel* model = list->model();
    // A folder read too slowly shows as fewer names than expected below.
    static_cast<void>(
        QTest::qWaitFor([&] { return model->rowCount(list->rootIndex()) >= expected; }, 10000));
    QStringList names;
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        names << model->index(row, 0, list->rootIndex()).data().toString();
    // Sorted so that the order of the view does not matter. Capitals sort before small letters, so
    // GPL-3 comes first, as in the expected list.
    names.sort();
    return names;
}

TEST_F(DialogTest, AllFilesListsEveryFileAlsoOneWithoutADot) {
    struct Case {
        const char* name;
        TFileDialog* dialog;
        // Counts from 1 like FilterIndex: in the picture list 8 is the PNG entry and 10 is All
        // Files.
        int entry;
        QStringList listed;
    };
    TMainForm& f = *MainForm;
    // GPL-3 is the telling name: the pattern *.* taken literally asks for a dot and would leave it
    // out.
    const QStringList every = {"GPL-3", "chart.png", "notes.txt"};
    const std::vector<Case> cases = {
        {"open text, All Files", &f.OpenDialog1, 2, every},
        {"save text, All Files", &f.SaveDialog1, 2, every},
        {"open text, text files", &f.OpenDialog1, 1, {"notes.txt"}},
        {"open picture, All Files", &f.OpenPicDlg, 10, every},
        {"open picture, PNG image", &f.OpenPicDlg, 8, {"chart.png"}},
    };
    // A folder of its own, so that the listing holds these three files and nothing else.
    const QString files = folder.path() + "/files";
    ASSERT_TRUE(QDir().mkdir(files));
    for (const QString& name : every) {
        QFile file(files + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QtDialogService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.dialog->InitialDir = files;
        // Some cases share a dialog, so the name and the entry are set afresh for each.
        c.dialog->FileName.clear();
        c.dialog->FilterIndex = c.entry;
        QStringList listed;
        // Capturing by reference is sound because RunFileDialog does not return before the dialog
        // is rejected.
        WhenShown<QFileDialog>([&listed, &c](QFileDialog& dialog) {
            listed = ListedNames(dialog, c.listed.size());
            dialog.reject();
        });
        EXPECT_FALSE(service.RunFileDialog(*c.dialog));
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_F(DialogTest, SavingAPictureWithoutAnExtensionTakesTheChosenKinds) {
    QtDialogService service;
    TFileDialog& dialog = MainForm->SavePicDlg;
    dialog.InitialDir = folder.path();
    for (const auto& [entry, saved] : {std::pair<int, QString>{1, "code.bmp"}, {2, "code.png"}}) {
        SCOPED_TRACE(saved.toStdString());
        dialog.FileName.clear();
        // Both cases open on the bitmap entry. The png ending can therefore only come from the
        // choice made inside the dialog, where entry 2 is row 1.
        dialog.FilterIndex = 1;
        WhenShown<QFileDialog>([row = entry - 1](QFileDialog& box) {
            auto* types = box.findChild<QComboBox*>("fileTypeCombo");
            // As a user's choice in the list does.
            types->setCurrentIndex(row);
            emit types->activated(row);
            emit types->textActivated(types->currentText());
            box.selectFile("code");
            static_cast<QDialog&>(box).accept();
        });
        ASSERT_TRUE(service.RunFileDialog(dialog));
        EXPECT_EQ(dialog.FileName, folder.path() + "/" + saved);
    }
}

TEST_F(DialogTest, MessageBoxesAreWideEnoughForTheirTitleBars) {
    QtDialogService service;
    struct Shown {
        QString title;
        int width;
        int titleWidth;
    };
    std::vector<Shown> shown;
    const auto look = [&shown] {
        WhenShown<QMessageBox>([&shown](QMessageBox& box) {
            QFont bold = box.font();
            bold.setBold(true);
            // The four items are each taken as two text heights wide. With a text height of 16
            // pixels that asks for 4 * 2 * 16 = 128 pixels beyond the title.
            const QFontMetrics metrics(bold);
            // The title, an icon and three buttons, each as wide as a title bar is high.
            shown.push_back(
                {box.windowTitle(), box.width(),
                 metrics.horizontalAdvance(box.windowTitle()) + 4 * 2 * metrics.height()});
            box.accept();
        });
    };
    // Each call serves a single message box, so it is repeated before every one.
    look();
    service.ShowMessage("Settings saved.");
    look();
    service.MessageDlg("No.", MsgDlgType::mtError, false);
    look();
    service.MessageDlg("Go?", MsgDlgType::mtConfirmation, true);
    look();
    service.ShowException("x");
    // Without the count, a box that was never looked at would go unnoticed by the loop below.
    ASSERT_EQ(shown.size(), 4u);
    for (const Shown& box : shown) {
        SCOPED_TRACE(box.title.toStdString());
        EXPECT_GE(box.width, box.titleWidth);
    }
}

TEST_F(DialogTest, CustomColoursLastUntilTheProgramEndsAndNoConfigurationIsWritten) {
    // The user's configuration folder, holding custom colours another Qt program saved.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The same folder for Qt's settings, in case it read the variable before this test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const QString shared = config.path() + "/QtProject.conf";
    // The temporary object writes its file when it is destroyed at the end of this statement, so
    // the bytes read next are complete. The saved colour is green, so a dialog that took it over
    // would show green instead of white at the first opening.
    QSettings(shared, QSettings::IniFormat).setValue("Qt/customColors/0", qRgb(0, 255, 0));
    const QByteArray sharedBefore = Contents(shared);

    QtDialogService service;
    std::vector<QRgb> firstCustomAtOpening;
    // The user looks at the first custom colour, chooses `colour`, adds it to the custom
    // colours and confirms or cancels.
    const auto use = [&](QColor colour, bool confirm) {
        WhenShown<QColorDialog>([&firstCustomAtOpening, colour, confirm](QColorDialog& dialog) {
            // Read before anything is added, so it shows what the earlier dialogs left behind.
            firstCustomAtOpening.push_back(QColorDialog::customColor(0).rgb());
            dialog.setCurrentColor(colour);
            // The button is found by its English text, because the dialog gives no direct access
            // to it.
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text().contains("Custom"))
                    button->click();
            confirm ? dialog.accept() : dialog.reject();
        });
        return service.ChooseColour(0);
    };
    EXPECT_EQ(use(Qt::red, true), RgbColour(255, 0, 0));
    EXPECT_EQ(use(Qt::blue, false), std::nullopt);
    // The result does not matter here. This third opening is what shows whether the cancelled blue
    // was kept.
    use(Qt::black, false);
    EXPECT_EQ(firstCustomAtOpening,
              (std::vector<QRgb>{qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(255, 0, 0)}))
        << "white at first, kept after confirming, not after cancelling";

    // Qt's file dialog also saves settings of its own, such as its history, so one is opened and
    // closed before the folder is checked.
    TFileDialog text(TFileDialog::Kind::Open, "Text File (*.txt)|*.txt", {}, false);
    WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    service.RunFileDialog(text);

    // The folder must hold only the file written above, and that file must be the same byte for
    // byte.
    EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"QtProject.conf"});
    EXPECT_EQ(Contents(shared).toStdString(), sharedBefore.toStdString());
}

} // namespace
