#pragma once

#include "PlayedTextBox.h"
#include "engine/KeyingTimeline.h"
#include "engine/LetterKeying.h"
#include "platform/TFileDialog.h"
#include "settings/SettingsHost.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class TextLoad;
class QPlainTextEdit;
class QScrollArea;
class TButton;
class TImage;
class TStatusBar;

// The main window: the input and output boxes, the code image, the run buttons and the
// status bar. Its handlers play the input text as Morse code.
class TMainForm : public QWidget, public SettingsHost, private KeyingActions {
    Q_OBJECT
  public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Keys one character completely, with the settings of the moment.
    void PlayLetter(char32_t letter);
    // Sounds the tone at `pitch` Hz for `duration` ms on the run's schedule, unless
    // sound is unavailable or a stop is requested.
    void PlayTone(int pitch, int duration) override;
    // The pitch preview: PlayTone's rules, on the preview's own voice, untimed.
    void PreviewTone(int pitch, int duration) override;
    // Paints a bar `width` pixels wide, a line high, at the drawing cursor and moves the
    // cursor past it.
    void DrawSymbol(int width, Colour colour) override;

    // Presses Stop, ends the event loop, closes the tone layer and minimises the
    // window: the end of the program, by Exit or by closing the window.
    void ShutDown();
    void ExitBtnClick() { ShutDown(); }
    void SettingsBtnClick();

    // SettingsHost
    QString ProgramFolder() const override;
    void ShowSpeedText(const QString& text) override;

    // Opens the sound device and loads the tone sample; a failure is reported and the
    // program runs silently.
    void LoadSounds();
    // LoadSounds under the wait cursor; returns 1.
    int InitSounds();

    // Text and picture files. They raise FrameworkError on failure, which their button
    // shows in the standard exception box. Load Text File reads the file in the
    // background and shows a failure in the same box when the read ends; a new load, Clear
    // Text Boxes and Save Input Text end or complete a load under way.
    void LoadTextBtnClick();
    // Whether a text file is still being loaded into the input box.
    bool LoadingText() const;
    void ClearTextBtnClick();
    void SaveTextBtnClick();
    void SaveImageBtnClick();
    void LoadImageBtnClick();
    void ViewChartBtnClick();
    void AboutBtnClick();

    // The playback run and its controls. Go while a stopped run still unwinds starts
    // the new run once the old one has returned: runs never nest.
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
                           QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.gif)|"
                                          "*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.gif|"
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
    void Pause(int ms) override;
    // One playback run, from Go to its end.
    void PlayRun();
    void SoundTone(int slot, int pitch, int duration, KeyingTimeline& timeline);
    // The input box's text as the run walks it; rebuilt only after the text changed.
    std::shared_ptr<const std::u32string> InputText();
    void SetUpLayout();
    // Tells screen readers how many rows of code the code image holds.
    void DescribeCodeRows(int rows);

    KeyingTimeline timeline_;
    bool runActive_ = false;
    // Go was pressed while a stopped run still unwound.
    bool goDeferred_ = false;
    bool shuttingDown_ = false;
    std::shared_ptr<const std::u32string> inputText_;
    bool inputChanged_ = true;
    // The text file being loaded into the input box, if any.
    std::unique_ptr<TextLoad> textLoad_;
    std::optional<PlayedTextBox> playedText_;
    int codeRows_ = 0;
    std::unique_ptr<QLabel> dirLabel_;
};

// The folder under the program folder that holds the tone sample.
extern const QString TonesFolder;

// The main window, from start-up to exit.
extern TMainForm* MainForm;
