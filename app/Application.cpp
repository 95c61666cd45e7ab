#include "Application.h"

#include "TAboutForm.h"
#include "TChartForm.h"
#include "TMainForm.h"
#include "settings/SettingsModel.h"
#include "settings/TSettingsForm.h"
#include "sound/SoundDevice.h"

#include <QApplication>
#include <QIcon>

namespace {

// The live settings, made before the windows that share them and destroyed after them.
std::unique_ptr<SettingsModel> settings;

} // namespace

SettingsModel& ProgramSettings() {
    return *settings;
}

void CreateForms(const SoundDevice::Options& sound) {
    settings = std::make_unique<SettingsModel>();
    MainForm = new TMainForm(*settings, sound);
    AboutForm = new TAboutForm(MainForm);
    ChartForm = new TChartForm(MainForm);
    SettingsForm = CreateSettingsForm();
}

TSettingsForm* CreateSettingsForm() {
    auto* form = new TSettingsForm(*settings, MainForm->ProgramFolder(), MainForm);
    // The Settings window knows nothing of the main window: what it asks of it goes
    // through these connections.
    QObject::connect(form, &TSettingsForm::PreviewRequested, MainForm, &TMainForm::PreviewTone);
    QObject::connect(form, &TSettingsForm::SpeedShown, MainForm, &TMainForm::ShowSpeedText);
    form->LoadSettings();
    return form;
}

void DestroyForms() {
    delete MainForm; // owns the side windows
    MainForm = nullptr;
    AboutForm = nullptr;
    ChartForm = nullptr;
    SettingsForm = nullptr;
    settings.reset();
}

void SetDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Sindrel"));
    QIcon icon;
    for (int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/Icon%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

int RunSindrel(int argc, char* argv[]) {
    QApplication application(argc, argv);
    SetDesktopIdentity();
    CreateForms();
    MainForm->show();
    QApplication::exec();
    // The windows must go while `application` still lives: Qt allows no widget to outlast the
    // QApplication, which is destroyed when this function returns.
    DestroyForms();
    return 0;
}
