// The playback run's controls, and how the window shows what the run reports.
#include "TMainForm.h"

#include "TChartForm.h"
#include "engine/InputText.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "sound/ToneOutput.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

void TMainForm::GoBtnClick() {
    // A run never starts while a metafile load is drawing its picture.
    if (shuttingDown_ || metafileJob_)
        return;
    run_.Go();
}

void TMainForm::StopBtnClick() {
    run_.Stop();
}

void TMainForm::PauseBtnClick() {
    run_.PauseOrResume();
}

void TMainForm::PreviewTone(int pitch, int duration) {
    if (SoundsLoaded)
        output_->SoundTone(PreviewBuffer, pitch, Milliseconds(duration));
}

// The length shown is that of the converted text, not of the box's own string, and the conversion
// made here is kept for later InputText calls.
void TMainForm::RichEdit1Change() {
    StatusBar1->SetPanelText(2, LengthText(static_cast<long long>(InputText()->size())),
                             TStatusBar::Announce::AtMostOncePerSecond);
}

// ---- What the run reads and shows ------------------------------------------

std::shared_ptr<const std::u32string> TMainForm::InputText() {
    // The text is converted only after a change or on first use. A change builds a new string and
    // leaves the old one untouched, so a holder of the earlier pointer keeps a consistent text.
    if (inputChanged_ || !inputText_) {
        inputText_ = std::make_shared<const std::u32string>(InputTextOf(RichEdit1->toPlainText()));
        inputChanged_ = false;
    }
    return inputText_;
}

RunTone TMainForm::Tone() {
    // Tests the flag rather than output_, because the device can be open although the tone sample
    // failed to load. The window keeps ownership of the output it hands out.
    if (!SoundsLoaded)
        return {};
    return {output_.get(), ToneBuffer};
}

void TMainForm::ShowState(RunState state) {
    if (state != RunState::Idle) {
        // Stop and Pause are enabled before Go is disabled, so they can take the focus when it
        // leaves Go.
        StopBtn->setEnabled(true);
        PauseBtn->setEnabled(true);
        GoBtn->setEnabled(false);
        PauseBtn->setText(state == RunState::Paused ? QStringLiteral("&Resume")
                                                    : QStringLiteral("&Pause"));
        return;
    }
    // A run can be stopped while paused, which would leave "Resume" on the button.
    PauseBtn->setText(QStringLiteral("&Pause"));
    // Read before disabling: the toolkit moves the focus off a disabled button at once.
    const QWidget* focused = focusWidget();
    // Focus goes to Go only if it was nowhere in particular or on a button about to be disabled;
    // someone typing in the input box keeps their place.
    const bool focusToGo = !focused || focused == this || focused == StopBtn || focused == PauseBtn;
    PauseBtn->setEnabled(false);
    StopBtn->setEnabled(false);
    // Must come before setFocus, since a disabled button takes no focus.
    GoBtn->setEnabled(!metafileJob_);
    if (focusToGo)
        GoBtn->setFocus();
}

void TMainForm::ShowStatus(const QString& text, bool progress) {
    // A screen reader hears the progress, which changes with every letter, at most once a
    // second.
    StatusBar1->SetPanelText(
        0, text, progress ? TStatusBar::Announce::AtMostOncePerSecond : TStatusBar::Announce::Now);
}

void TMainForm::ClearPlayedText() {
    RichEdit2->clear();
}

void TMainForm::ShowPlayedText(const std::shared_ptr<const std::u32string>& text, size_t count) {
    playedText_->Show(text, count);
}

void TMainForm::FlushPlayedText() {
    playedText_->Flush();
}

void TMainForm::MovePlayedCaretToEnd() {
    RichEdit2->moveCursor(QTextCursor::End);
}

void TMainForm::StartCodeImage(int width, const RowLayout& layout, Colour canvas) {
    SetUpCodeImage(*Image1, ChartForm->Chart(), width, layout, canvas);
    DescribeCodeRows(1);
}

void TMainForm::PaintBar(int x, int y, int width, int height, Colour colour) {
    Image1->FillRect(x, y, width, height, colour);
}

bool TMainForm::AdvanceCodeCursor(const RunWidths& widths) {
    // Moves CursorX, which the scroll position below depends on. A full row is only reported here;
    // wrapping is left to WrapCodeRow.
    const bool rowFull = AdvanceCursor(*Image1, widths);
    ScrollBox1->horizontalScrollBar()->setValue(FollowingScrollX(CursorX));
    return rowFull;
}

void TMainForm::WrapCodeRow(const RowLayout& layout, Colour canvas) {
    WrapRow(*Image1, layout, canvas);
    DescribeCodeRows(codeRows_ + 1);
    // The scroll bar clamps the value to its maximum: with a 600 pixel image in a 200 pixel view,
    // 600 becomes 400, the bottom.
    ScrollBox1->verticalScrollBar()->setValue(Image1->height());
}
