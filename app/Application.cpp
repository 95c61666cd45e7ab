#include "Application.h"

#include "TAboutForm.h"
#include "TChartForm.h"
#include "TMainForm.h"
#include "settings/TSettingsForm.h"
#include "sound/SoundDevice.h"

#include <QApplication>

void CreateForms() {
    MainForm = new TMainForm;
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

int RunSindrel(int argc, char* argv[]) {
    QApplication application(argc, argv);
    CreateForms();
    MainForm->show();
    QApplication::exec();
    DestroyForms();
    ReleaseSoundLayer();
    return 0;
}
