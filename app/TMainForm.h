#pragma once

#include "PlayedTextBox.h"
#include "engine/CodeImage.h"
#include "engine/KeyingTimeline.h"
#include "engine/LetterKeying.h"
#include "files/PictureFiles.h"
#include "platform/TFileDialog.h"
#include "settings/SettingsHost.h"
#include "sound/SoundDevice.h"

#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class MetafileHelperJob;
class QLabel;
class TextLoad;
class QPlainTextEdit;
class QScrollArea;
class TButton;
class ToneOutput;
class TImage;
class TStatusBar;

// The main window: the input and output boxes, the code image, the run buttons and the
// status bar. Its handlers play the input text as Morse code.
//
// A run is a state machine driven by one timer: each timer call takes the keying steps
// that happen at that moment (bars, a tone sent to the output with its time on the
// run's schedule) and starts the timer for the end of the next timed step. No handler
// waits, so Go, Stop, Pause, Resume and Exit take effect the moment they are pressed,
// and side windows opened during a run let it play on.
class TMainForm : public QWidget, public SettingsHost {
    Q_OBJECT
  public:
    // `sound`: how the sound output is opened at start-up.
    explicit TMainForm(const SoundDevice::Options& sound = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Starts keying one character, with the settings of the moment: its steps follow
    // one another on the run's timer.
    void PlayLetter(char32_t letter);
    // Sends the tone at `pitch` Hz for `duration` ms to the output, to start at `at` on
    // the run's schedule (none: at once), unless sound is unavailable.
    void PlayTone(int pitch, int duration, std::optional<ScheduledTime> at);
    // The pitch preview: at once, on the preview's own voice.
    void PreviewTone(int pitch, int duration) override;
    // Paints a bar `width` pixels wide, a line high, at the drawing cursor and moves the
    // cursor past it.
    void DrawSymbol(int width, Colour colour);

    // Presses Stop, ends the event loop, closes the tone layer and minimises the
    // window: the end of the program, by Exit or by closing the window. Only the first
    // call does anything.
    void ShutDown();
    void ExitBtnClick() { ShutDown(); }
    void SettingsBtnClick();

    // SettingsHost
    QString ProgramFolder() const override;
    void ShowSpeedText(const QString& text) override;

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
    enum class RunState { Idle, Playing, Paused };
    // What the run's timer does when it fires.
    using Step = void (TMainForm::*)();

    // Keys the current letter's steps from the next one on until a timed one.
    void ContinueLetter();
    // Sends the tones of `steps` from `first` on, the first at `at` and each later one
    // at its own time, so that the output has them before they are due; without a
    // time, only the first tone. Returns the step after the last one sent for.
    size_t SendTones(const std::vector<KeyingStep>& steps, size_t first,
                     std::optional<ScheduledTime> at);
    // Sends the current letter's tones from its next step on, unless they have been.
    void SendLetterTones();
    // The tones of the next letter, to start at `start`, read as the text and settings
    // stand now, go to the output ahead of their time; the letter is read again at its
    // own moment, and what an edit meanwhile changed is sent again then.
    void SendNextLetterAhead(const ScheduledTime& start);
    // After the letter's steps: the letter pause, or nothing outside a run.
    void LetterKeyed();
    // After the letter pause: the cursor moves on, the text is read again and the next
    // letter starts, or the run ends.
    void NextLetter();
    void StartRun();
    void StartLetter();
    void FinishRun();
    // Ends a run (or a letter keyed on its own) at once: its timer, its sounding tone
    // and the letter in progress.
    void HaltRun();
    // Calls `step` when the timeline reaches `deadline`.
    void StepAt(Clock::TimePoint deadline, Step step);
    // Runs `step`; an error ends the run through the error boxes.
    void RunStep(Step step);
    // Shows `show` (a bar, the played text, a progress text) when the run's current
    // moment reaches the sound output, after what waits already; at once when nothing
    // waits and the moment is heard by now.
    void ShowWhenHeard(std::function<void()> show);
    // Shows what is heard by now and waits for the rest.
    void ShowHeard();
    // Shows everything still waiting, at once: the picture is whole whenever the run
    // does not play.
    void ShowAllHeard();
    Clock::TimePoint HeardAt(const std::optional<ScheduledTime>& at) const;
    void SoundTone(int voice, int pitch, int duration, std::optional<ScheduledTime> at);
    // The input box's text as the run walks it; rebuilt only after the text changed.
    std::shared_ptr<const std::u32string> InputText();
    // Loads a metafile as a job: the helper draws it while the window goes on.
    void StartMetafileLoad(PictureFileContent content, MetafileKind kind);
    void ShowLoadedPicture(std::unique_ptr<Graphic> graphic);
    void SetUpLayout();
    // Tells screen readers how many rows of code the code image holds.
    void DescribeCodeRows(int rows);

    SoundDevice::Options soundOptions_;
    std::unique_ptr<ToneOutput> output_;
    KeyingTimeline timeline_;
    RunState runState_ = RunState::Idle;
    bool shuttingDown_ = false;
    // The run's timer, and what it does when it fires; while paused, the time that was
    // left of the step in progress.
    ClockTimer runTimer_;
    Step pendingStep_ = nullptr;
    Clock::Duration pausedLeft_{};
    // What the run has keyed but the output has not yet played, and the timer that
    // shows it when it does.
    struct Heard {
        std::optional<ScheduledTime> at;
        std::function<void()> show;
    };
    std::deque<Heard> heard_;
    ClockTimer heardTimer_;
    // The letter being keyed, its next step, and the step before which its tones have
    // been sent. With a schedule, all of a letter's tones go to the output at its start,
    // as its settings are read only then.
    std::vector<KeyingStep> letterSteps_;
    size_t nextStep_ = 0;
    size_t tonesSent_ = 0;
    // The next letter's steps as sent ahead, and when it starts.
    struct SentAhead {
        std::vector<KeyingStep> steps;
        ScheduledTime start;
    };
    std::optional<SentAhead> sentAhead_;
    // What a run reads at Go, and where it is.
    std::shared_ptr<const std::u32string> runText_;
    size_t position_ = 0;
    int letterPause_ = 0;
    RunWidths widths_{};
    std::shared_ptr<const std::u32string> inputText_;
    bool inputChanged_ = true;
    // The text file being loaded into the input box, if any.
    std::unique_ptr<TextLoad> textLoad_;
    std::optional<PlayedTextBox> playedText_;
    int codeRows_ = 0;
    std::unique_ptr<QLabel> dirLabel_;
    // The metafile load in progress, if any.
    std::unique_ptr<MetafileHelperJob> metafileJob_;
};

// The folder under the program folder that holds the tone sample.
extern const QString TonesFolder;

// The main window, from start-up to exit.
extern TMainForm* MainForm;
