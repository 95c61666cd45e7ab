#pragma once

#include "sound/SoundDevice.h"

class SettingsModel;
class TSettingsForm;

// Starts Sindrel: creates the four windows in their fixed order and runs the event
// loop until the program ends. Returns the exit status.
int RunSindrel(int argc, char* argv[]);

// Creates the windows in their fixed order (main, About, chart, Settings) into their
// globals, the main window opening the sound output with `sound`; RunSindrel calls it,
// tests too.
void CreateForms(const SoundDevice::Options& sound = {});
// Makes the Settings window on the program's settings, as start-up does: tied to the main
// window, then loading Settings.dat.
TSettingsForm* CreateSettingsForm();
// The live settings the windows share, from CreateForms to DestroyForms.
SettingsModel& ProgramSettings();
// Destroys the windows, and with the main window the sound output, and clears their
// globals.
void DestroyForms();

// Gives every window the program's icon and names the installed desktop entry
// (org.example.Sindrel.desktop), by which the desktop matches the windows to their menu
// entry. Needs the QApplication.
void SetDesktopIdentity();
