// Start-up of the tone layer: opening the device and loading the tone sample.
#include "TMainForm.h"

#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "sound/ToneOutput.h"
#include "sound/WaveFile.h"
#include "sound/WaveFormat.h"

#include <QApplication>
#include <QLabel>

const QString TonesFolder = QStringLiteral("Tones/");

void TMainForm::LoadSounds() {
    bool loaded = false;
    try {
        if (!output_) {
            std::string reason;
            output_ = ToneOutput::Open(soundOptions_, reason);
            if (!output_) {
                // Without any sound output the program runs silently, as it does without
                // the tone; the box says so once, with the sound library's reason.
                SoundsLoaded = false;
                Dialogs().MessageDlg(QStringLiteral("There is no sound output, so Dorvane "
                                                    "plays silently. The sound library "
                                                    "reports: %1")
                                         .arg(QString::fromStdString(reason)),
                                     MsgDlgType::mtWarning, false);
                return;
            }
        }
        const QString path = DirLbl->text() + TonesFolder + QStringLiteral("Tone001.wav");
        ToneBuffer = output_->LoadWaveFile(
            path.toStdString(), BufferFrequencyControl | BufferPanControl | BufferVolumeControl);
        loaded = ToneBuffer != -1;
        if (loaded)
            PreviewBuffer = output_->DuplicateVoice(ToneBuffer);
    } catch (const std::exception& error) {
        Dialogs().ShowException(QString::fromUtf8(error.what()));
    }
    SoundsLoaded = loaded;
    if (!loaded) {
        // The tone is looked for in the 'Tones' folder, and the text names it.
        Dialogs().MessageDlg(
            QStringLiteral("Error loading WAV sounds. Please make sure the 'Tones' folder "
                           "exists in the directory of this program. - LoadSounds()"),
            MsgDlgType::mtError, false);
    }
}

int TMainForm::InitSounds() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadSounds();
    AppClock().ProcessMessages();
    QApplication::restoreOverrideCursor();
    return SoundsLoaded ? 1 : 0;
}
