#include "TMainForm.h"

#include "TAboutForm.h"
#include "TChartForm.h"
#include "TextLoad.h"
#include "files/MetafileHelperProcess.h"
#include "files/PictureFiles.h"
#include "files/PictureSignature.h"
#include "platform/DialogService.h"
#include "platform/FrameworkError.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "settings/TSettingsForm.h"
#include "sound/ToneOutput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <utility>

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(const SettingsModel& settings, const SoundDevice::Options& sound,
                     QWidget* parent)
    : QWidget(parent), soundOptions_(sound), run_(*this, settings) {
    SetUpLayout();
    playedText_.emplace(*RichEdit2);
    connect(GoBtn, &TButton::OnClick, this, &TMainForm::GoBtnClick);
    connect(StopBtn, &TButton::OnClick, this, &TMainForm::StopBtnClick);
    connect(PauseBtn, &TButton::OnClick, this, &TMainForm::PauseBtnClick);
    connect(ExitBtn, &TButton::OnClick, this, &TMainForm::ExitBtnClick);
    connect(SettingsBtn, &TButton::OnClick, this, &TMainForm::SettingsBtnClick);
    connect(ViewChartBtn, &TButton::OnClick, this, &TMainForm::ViewChartBtnClick);
    connect(AboutBtn, &TButton::OnClick, this, &TMainForm::AboutBtnClick);
    connect(ClearTextBtn, &TButton::OnClick, this, &TMainForm::ClearTextBtnClick);
    connect(LoadTextBtn, &TButton::OnClick, this, &TMainForm::LoadTextBtnClick);
    connect(SaveTextBtn, &TButton::OnClick, this, &TMainForm::SaveTextBtnClick);
    connect(SaveImageBtn, &TButton::OnClick, this, &TMainForm::SaveImageBtnClick);
    connect(LoadImageBtn, &TButton::OnClick, this, &TMainForm::LoadImageBtnClick);
    connect(&textSaves_, &TextSaves::Failed, this,
            [](const QString& message) { Dialogs().ShowException(message); });
    connect(RichEdit1, &QPlainTextEdit::textChanged, this, [this] {
        inputChanged_ = true;
        RichEdit1Change();
    });
    DirLbl->setText(QDir::currentPath() + QStringLiteral("/"));
    DescribeCodeRows(0);
    InitSounds();
}

TMainForm::~TMainForm() = default;

void TMainForm::DescribeCodeRows(int rows) {
    codeRows_ = rows;
    Image1->setAccessibleDescription(rows == 1 ? QStringLiteral("1 row")
                                               : QStringLiteral("%1 rows").arg(rows));
}

// ---- Start and end ---------------------------------------------------------

QString TMainForm::ProgramFolder() const {
    return DirLbl->text();
}

void TMainForm::ShowSpeedText(const QString& text) {
    StatusBar1->SetPanelText(1, text);
}

void TMainForm::SettingsBtnClick() {
    SettingsForm->exec();
}

void TMainForm::ShutDown() {
    // Closing the window presses Exit again as the program ends.
    if (shuttingDown_)
        return;
    shuttingDown_ = true;
    // A run in progress ends here, and the sound stops with the device.
    StopBtn->Click();
    if (output_)
        output_->Close();
    showMinimized();
    AppClock().ProcessMessages();
    QCoreApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    ExitBtn->Click();
    QWidget::closeEvent(event);
}

// ---- Files and side windows ------------------------------------------------

void TMainForm::LoadTextBtnClick() {
    if (!OpenDialog1.Execute())
        return;
    EndTextLoad();
    textLoad_ = std::make_unique<TextLoad>(*RichEdit1, OpenDialog1.FileName);
    connect(textLoad_.get(), &TextLoad::Loaded, this,
            [this](std::shared_ptr<const std::u32string> input) {
                // The run's view of the text was made with it, off the window thread.
                inputText_ = std::move(input);
                inputChanged_ = false;
                RichEdit1Change();
                SaveWaitingText();
            });
    connect(textLoad_.get(), &TextLoad::Failed, this, [this](const QString& message) {
        Dialogs().ShowException(message);
        SaveWaitingText();
    });
}

bool TMainForm::LoadingText() const {
    return textLoad_ && textLoad_->Busy();
}

void TMainForm::EndTextLoad() {
    textLoad_.reset();
    SaveWaitingText();
}

void TMainForm::ClearTextBtnClick() {
    EndTextLoad();
    RichEdit1->clear();
    RichEdit2->clear();
}

void TMainForm::SaveTextBtnClick() {
    if (!SaveDialog1.Execute())
        return;
    if (textLoad_)
        textLoad_->Finish();
    // While the file is still being read, the box is saved as the load leaves it.
    if (LoadingText()) {
        waitingSaves_.push_back(SaveDialog1.FileName);
        return;
    }
    textSaves_.Save(SaveDialog1.FileName, RichEdit1->toPlainText());
}

bool TMainForm::SavingText() const {
    return !waitingSaves_.empty() || textSaves_.Busy();
}

void TMainForm::SaveWaitingText() {
    for (const QString& path : std::exchange(waitingSaves_, {}))
        textSaves_.Save(path, RichEdit1->toPlainText());
}

void TMainForm::SaveImageBtnClick() {
    if (!SavePicDlg.Execute())
        return;
    Image1->SetAutoSize(true);
    // An empty picture writes nothing.
    if (const Graphic* graphic = Image1->GetPicture().GetGraphic())
        SavePictureFile(*graphic, SavePicDlg.FileName);
    Image1->SetAutoSize(false);
}

void TMainForm::LoadImageBtnClick() {
    if (metafileJob_ || !OpenPicDlg.Execute())
        return;
    PictureFileContent content = ReadPictureFile(OpenPicDlg.FileName);
    if (const std::optional<MetafileKind> kind = MetafileKindToDraw(content)) {
        StartMetafileLoad(std::move(content), *kind);
        return;
    }
    ShowLoadedPicture(DecodePictureOfAnyKind(content.bytes, content.extension));
}

void TMainForm::StartMetafileLoad(PictureFileContent content, MetafileKind kind) {
    metafileJob_ = std::make_unique<MetafileHelperJob>(MetafileHelperPath(), content.bytes, kind);
    // No run starts while the helper draws, and no second load: the picture it brings
    // never lands on a run's code image.
    GoBtn->setEnabled(false);
    LoadImageBtn->setEnabled(false);
    connect(metafileJob_.get(), &MetafileHelperJob::Finished, this,
            [this, content = std::move(content), kind](const QByteArray& answer) {
                metafileJob_.release()->deleteLater();
                LoadImageBtn->setEnabled(true);
                GoBtn->setEnabled(run_.State() == RunState::Idle);
                try {
                    ShowLoadedPicture(GraphicFromMetafileAnswer(content, kind, answer));
                } catch (const FrameworkError& error) {
                    Dialogs().ShowException(error.Message());
                }
            });
}

void TMainForm::ShowLoadedPicture(std::unique_ptr<Graphic> graphic) {
    // Bars a run keyed before the load belong to the picture being replaced.
    run_.ShowEverythingHeard();
    Image1->SetGraphic(std::move(graphic));
    // The picture is seen whole: the display takes its size, and the scroll box scrolls
    // over a picture larger than the view, whatever the auto-size.
    Image1->resize(Image1->GetPicture().Width(), Image1->GetPicture().Height());
    Image1->setAccessibleDescription(QStringLiteral("A loaded picture, %1 by %2 pixels")
                                         .arg(Image1->GetPicture().Width())
                                         .arg(Image1->GetPicture().Height()));
    // A new picture is seen from its top-left corner, wherever a run left the view.
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
}

void TMainForm::ViewChartBtnClick() {
    ChartForm->exec();
}

void TMainForm::AboutBtnClick() {
    AboutForm->exec();
}
