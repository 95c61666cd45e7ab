/*
 * Builds the program's four windows into their globals, runs the event loop and takes the windows
 * down again. The main window comes first because the other three are given it as their parent.
 */
#include "Application.h"

#include "TAboutForm.h"
#include "TChartForm.h"
#include "TMainForm.h"
#include "settings/TSettingsForm.h"
#include "sound/SoundDevice.h"

#include <QApplication>
#include <QIcon>

void CreateForms(const SoundDevice::Options& sound) {
    MainForm = new TMainForm(sound);
    AboutForm = new TAboutForm(MainForm);
    ChartForm = new TChartForm(MainForm);
    SettingsForm = new TSettingsForm(*MainForm, MainForm);
}

void DestroyForms() {
    delete MainForm; // owns the side windows
    MainForm = nullptr;
    AboutForm = nullptr;
    ChartForm = nullptr;
    SettingsForm = nullptr;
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
