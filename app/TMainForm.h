#pragma once

#include "PlaybackRun.h"
#include "PlayedTextBox.h"
#include "TextSaves.h"
#include "files/PictureFiles.h"
#include "platform/TFileDialog.h"
#include "sound/SoundDevice.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MetafileHelperJob;
class QLabel;
class TextLoad;
class QPlainTextEdit;
class QScrollArea;
class SettingsModel;
class TButton;
class ToneOutput;
class TImage;
class TStatusBar;

// The main window: the input and output boxes, the code image, the run buttons and the
// status bar. It shows the playback run, which plays the input text as Morse code, and
// forwards Go, Stop and Pause to it; no handler waits, so each takes effect the moment it
// is pressed, and side windows opened during a run let it play on.
class TMainForm : public QWidget, private PlaybackView {
    Q_OBJECT
  public:
    // `settings`: the live settings the run reads; `sound`: how the sound output is
    // opened at start-up.
    explicit TMainForm(const SettingsModel& settings, const SoundDevice::Options& sound = {},
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    // A character keyed on its own, and a bar painted at the drawing cursor (see
    // PlaybackRun).
    void PlayLetter(char32_t letter) { run_.PlayLetter(letter); }
    void DrawSymbol(int width, Colour colour) { run_.DrawSymbol(width, colour); }
    // The pitch preview: `pitch` Hz for `duration` ms, at once, on the preview's own voice.
    void PreviewTone(int pitch, int duration);

    // Presses Stop, ends the event loop, closes the tone layer and minimises the
    // window: the end of the program, by Exit or by closing the window. Only the first
    // call does anything.
    void ShutDown();
    void ExitBtnClick() { ShutDown(); }
    void SettingsBtnClick();

    // The program folder, ending in "/": where Settings.dat and the tone folder lie.
    QString ProgramFolder() const;
    // Shows the speed text ("Speed: 21 wpm") in the status bar.
    void ShowSpeedText(const QString& text);

    // Opens the sound device and loads the tone sample; a failure is reported and the
    // program runs silently. Without any sound output the report names the sound
    // library's reason instead of the tone folder.
    void LoadSounds();
    // LoadSounds under the wait cursor; 1 when the tone is ready, 0 when the program
    // runs silently.
    int InitSounds();
    // The sound output, or none when the program runs without one.
    ToneOutput* Output() const { return output_.get(); }

    // Whether the tone sample is loaded and ready, the voice that holds it, and the
    // pitch preview's own voice on the same samples.
    bool SoundsLoaded = false;
    int ToneBuffer = -1;
    int PreviewBuffer = -1;

    // Text and picture files. They raise FrameworkError on failure, which their button
    // shows in the standard exception box. Load Text File reads the file in the
    // background and shows a failure in the same box when the read ends; a new load and
    // Clear Text Boxes end a load under way, and Save Input Text completes it: at once
    // when the file has been read, otherwise the box is saved when the read ends. Save
    // Input Text writes in the background too, and shows a failure when the write ends.
    void LoadTextBtnClick();
    // Whether a text file is still being loaded into the input box, and whether a saved
    // text is still being written.
    bool LoadingText() const;
    bool SavingText() const;
    void ClearTextBtnClick();
    void SaveTextBtnClick();
    void SaveImageBtnClick();
    void LoadImageBtnClick();
    void ViewChartBtnClick();
    void AboutBtnClick();

    // The playback run and its controls; each takes effect at once.
    void GoBtnClick();
    void StopBtnClick();
    void PauseBtnClick();
    void RichEdit1Change();

    QLabel* Label2;
    QPlainTextEdit* RichEdit1;
    TButton* ClearTextBtn;
    TButton* LoadTextBtn;
    TButton* SaveTextBtn;
    QLabel* Label1;
    QPlainTextEdit* RichEdit2;
    TButton* ViewChartBtn;
    TButton* LoadImageBtn;
    TButton* SaveImageBtn;
    QLabel* Label3;
    QScrollArea* ScrollBox1;
    TImage* Image1;
    TButton* GoBtn;
    TButton* StopBtn;
    TButton* PauseBtn;
    TButton* SettingsBtn;
    TButton* AboutBtn;
    TButton* ExitBtn;
    TStatusBar* StatusBar1;
    QLabel* DirLbl;

    TFileDialog OpenDialog1{TFileDialog::Kind::Open,
                            QStringLiteral("Text File (*.txt)|*.txt|All Files (*.*)|*.*"),
                            {},
                            false};
    TFileDialog SaveDialog1{TFileDialog::Kind::Save,
                            QStringLiteral("Text File (*.txt)|*.txt|All Files (*.*)|*.*"),
                            QStringLiteral(".txt"), false};
    TFileDialog SavePicDlg{TFileDialog::Kind::Save,
                           QStringLiteral("Bitmaps (*.bmp)|*.bmp|PNG image (*.png)|*.png"),
                           QStringLiteral(".bmp"), true};
    TFileDialog OpenPicDlg{TFileDialog::Kind::Open,
                           QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|"
                                          "*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
                                          "JPEG Image File (*.jpg)|*.jpg|"
                                          "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
                                          "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|"
                                          "Metafiles (*.wmf)|*.wmf|PNG image (*.png)|*.png|"
                                          "GIF image (*.gif)|*.gif|All Files (*.*)|*.*"),
                           QStringLiteral(".bmp"), true};

  protected:
    // Closing the window presses Exit.
    void closeEvent(QCloseEvent* event) override;

  private:
    // PlaybackView
    std::shared_ptr<const std::u32string> InputText() override;
    RunTone Tone() override;
    void ShowState(RunState state) override;
    void ShowStatus(const QString& text, bool progress) override;
    void ClearPlayedText() override;
    void ShowPlayedText(const std::shared_ptr<const std::u32string>& text, size_t count) override;
    void FlushPlayedText() override;
    void MovePlayedCaretToEnd() override;
    void StartCodeImage(int width, const RowLayout& layout, Colour canvas) override;
    void PaintBar(int x, int y, int width, int height, Colour colour) override;
    bool AdvanceCodeCursor(const RunWidths& widths) override;
    void WrapCodeRow(const RowLayout& layout, Colour canvas) override;

    // Ends a text load under way; a save waiting for it takes the box as it stands.
    void EndTextLoad();
    // Writes the box to the files Save Input Text chose while a load was still reading.
    void SaveWaitingText();
    // Loads a metafile as a job: the helper draws it while the window goes on.
    void StartMetafileLoad(PictureFileContent content, MetafileKind kind);
    void ShowLoadedPicture(std::unique_ptr<Graphic> graphic);
    void SetUpLayout();
    // Tells screen readers how many rows of code the code image holds.
    void DescribeCodeRows(int rows);

    SoundDevice::Options soundOptions_;
    std::unique_ptr<ToneOutput> output_;
    bool shuttingDown_ = false;
    std::shared_ptr<const std::u32string> inputText_;
    bool inputChanged_ = true;
    // The text file being loaded into the input box, if any.
    std::unique_ptr<TextLoad> textLoad_;
    std::vector<QString> waitingSaves_;
    TextSaves textSaves_;
    std::optional<PlayedTextBox> playedText_;
    int codeRows_ = 0;
    std::unique_ptr<QLabel> dirLabel_;
    // The metafile load in progress, if any.
    std::unique_ptr<MetafileHelperJob> metafileJob_;
    PlaybackRun run_;
};

// The folder under the program folder that holds the tone sample.
extern const QString TonesFolder;

// The main window, from start-up to exit.
extern TMainForm* MainForm;
