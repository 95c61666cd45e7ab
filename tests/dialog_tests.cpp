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
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

// Lets `user` act on the modal dialog of type Dialog that the program opens next.
template <typename Dialog> void WhenShown(std::function<void(Dialog&)> user) {
    QTimer::singleShot(0, [user = std::move(user)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        user(*dialog);
    });
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

class DialogTest : public AppFixture {};

TEST_F(DialogTest, FileDialogsShowTheirFiltersAsWritten) {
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
          "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"},
         {"*.jpg", "*.jpeg", "*.bmp", "*.ico", "*.emf", "*.wmf"}},
        {"save picture", &f.SavePicDlg, {"Bitmaps (*.bmp)"}, {"*.bmp"}},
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
            auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
            entryAtOpening.push_back(types->currentIndex());
            shown.clear();
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
            patterns = dialog.findChild<QFileSystemModel*>()->nameFilters();
            types->setCurrentIndex(types->count() - 1);
            emit types->activated(types->count() - 1);
            dialog.selectFile(picked);
            static_cast<QDialog&>(dialog).accept();
        };
        WhenShown<QFileDialog>(pickLastEntry);
        ASSERT_TRUE(service.RunFileDialog(*c.dialog));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(patterns, c.firstPatterns);
        EXPECT_EQ(c.dialog->FilterIndex, c.shown.size());
        EXPECT_EQ(c.dialog->FileName, picked);
        WhenShown<QFileDialog>(pickLastEntry);
        ASSERT_TRUE(service.RunFileDialog(*c.dialog));
        EXPECT_EQ(entryAtOpening, (std::vector<int>{0, static_cast<int>(c.shown.size()) - 1}))
            << "the first entry at first, then the one chosen last";
    }
}

TEST_F(DialogTest, CustomColoursLastUntilTheProgramEndsAndNoConfigurationIsWritten) {
    // The user's configuration folder, holding custom colours another Qt program saved.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The same folder for Qt's settings, in case it read the variable before this test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const QString shared = config.path() + "/QtProject.conf";
    QSettings(shared, QSettings::IniFormat).setValue("Qt/customColors/0", qRgb(0, 255, 0));
    const QByteArray sharedBefore = Contents(shared);

    QtDialogService service;
    std::vector<QRgb> firstCustomAtOpening;
    // The user looks at the first custom colour, chooses `colour`, adds it to the custom
    // colours and confirms or cancels.
    const auto use = [&](QColor colour, bool confirm) {
        WhenShown<QColorDialog>([&firstCustomAtOpening, colour, confirm](QColorDialog& dialog) {
            firstCustomAtOpening.push_back(QColorDialog::customColor(0).rgb());
            dialog.setCurrentColor(colour);
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text().contains("Custom"))
                    button->click();
            confirm ? dialog.accept() : dialog.reject();
        });
        return service.ChooseColour(0);
    };
    EXPECT_EQ(use(Qt::red, true), RgbColour(255, 0, 0));
    EXPECT_EQ(use(Qt::blue, false), std::nullopt);
    use(Qt::black, false);
    EXPECT_EQ(firstCustomAtOpening,
              (std::vector<QRgb>{qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(255, 0, 0)}))
        << "white at first, kept after confirming, not after cancelling";

    TFileDialog text(TFileDialog::Kind::Open, "Text File (*.txt)|*.txt", {}, false);
    WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    service.RunFileDialog(text);

    EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"QtProject.conf"});
    EXPECT_EQ(Contents(shared).toStdString(), sharedBefore.toStdString());
}

} // namespace
