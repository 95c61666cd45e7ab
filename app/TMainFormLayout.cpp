// The main window's controls at their fixed client positions and sizes.
#include "TMainForm.h"

#include "platform/AccessibleNames.h"
#include "platform/FocusRing.h"
#include "platform/Fonts.h"
#include "platform/FormKeys.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "platform/TStatusBar.h"
#include "platform/TextBox.h"
#include "platform/WindowPlacement.h"

#include <QLabel>
#include <QScrollArea>
#include <algorithm>

namespace {

// Coloured text while enabled; a disabled control greys out as usual.
void SetTextColour(QWidget* widget, QPalette::ColorRole role, Qt::GlobalColor colour) {
    // The palette is a copy: the two changes reach the widget only through setPalette. The
    // disabled group is left alone, which is what keeps the usual grey.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(palette);
}

// The parent owns the label. Its size hint is measured in the font taken from the parent, so the
// window font must be set first. With a designed width of 50, a caption needing 58 pixels gets 58,
// and one needing 45 still gets 50.
QLabel* AddLabel(QWidget* parent, const char* caption, int left, int top, int width) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    // At least the designed width, wider where this platform's font needs it.
    label->setGeometry(left, top, std::max(width, label->sizeHint().width()), 13);
    SetTextColour(label, QPalette::WindowText, Qt::blue);
    return label;
}

TButton* AddButton(QWidget* parent, const char* caption, QRect geometry, Qt::GlobalColor colour) {
    auto* button = new TButton(QString::fromUtf8(caption), parent);
    button->setGeometry(geometry);
    SetTextColour(button, QPalette::ButtonText, colour);
    return button;
}

} // namespace

// Must run before anything else in the constructor touches a control: the control pointers have no
// initial value, and the signal connections and the played text box use them straight away.
void TMainForm::SetUpLayout() {
    setWindowTitle(QStringLiteral("Dorvane   Version 1.1                  Pelmark Software"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Everything below sits at absolute positions with no layout to move it, so the size is fixed
    // and the window gets no maximise button.
    setFixedSize(622, 433);
    // Set before any child is made, as AddLabel measures captions in this font.
    setFont(WindowFont());

    Label2 = AddLabel(this, "Text input:", 16, 8, 50);
    RichEdit1 = new TextBox(this);
    RichEdit1->setGeometry(15, 24, 593, 73);
    // A bar that is always there keeps the text width constant, so lines don't wrap anew once the
    // text outgrows the box.
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of typing a tab character.
    RichEdit1->setTabChangesFocus(true);
    SetTextColour(RichEdit1, QPalette::Text, Qt::blue);
    ClearTextBtn = AddButton(this, "&Clear Text Boxes", {272, 101, 105, 25}, Qt::blue);
    LoadTextBtn = AddButton(this, "&Load Text File...", {384, 101, 105, 25}, Qt::blue);
    SaveTextBtn = AddButton(this, "&Save Input Text...", {496, 101, 105, 25}, Qt::blue);
    Label1 = AddLabel(this, "Text output:", 16, 112, 57);
    RichEdit2 = new TextBox(this);
    RichEdit2->setGeometry(15, 128, 593, 73);
    RichEdit2->setReadOnly(true);
    // The run keeps changing this box, and no undo history builds up from it.
    RichEdit2->setUndoRedoEnabled(false);
    RichEdit2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        // Red text on the button face; the selection stays visible without the focus.
        QPalette palette = RichEdit2->palette();
        // Without a colour group this sets the disabled state too, unlike SetTextColour.
        palette.setColor(QPalette::Text, Qt::red);
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        RichEdit2->setPalette(palette);
    }
    ViewChartBtn = AddButton(this, "&View Morse Chart...", {264, 205, 113, 25}, Qt::blue);
    LoadImageBtn = AddButton(this, "&Load Image...", {384, 205, 105, 25}, Qt::blue);
    SaveImageBtn = AddButton(this, "S&ave Image...", {496, 205, 105, 25}, Qt::blue);
    Label3 = AddLabel(this, "Morse code output:", 16, 216, 92);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setGeometry(15, 232, 593, 137);
    // The image keeps its own size, so a picture larger than the view scrolls instead of being
    // squeezed into it.
    ScrollBox1->setWidgetResizable(false);
    Image1 = new TImage;
    // Sized before the scroll area takes it over, as a widget with no explicit size would be given
    // its size hint there.
    Image1->resize(589, 133);
    ScrollBox1->setWidget(Image1);
    GoBtn = AddButton(this, "&Go!", {24, 376, 75, 25}, Qt::darkGreen);
    StopBtn = AddButton(this, "St&op", {104, 376, 75, 25}, Qt::red);
    // Stop and Pause have nothing to act on until StartRun enables them; StopBtnClick disables
    // them again.
    StopBtn->setEnabled(false);
    PauseBtn = AddButton(this, "&Pause", {184, 376, 75, 25}, Qt::blue);
    PauseBtn->setEnabled(false);
    SettingsBtn = AddButton(this, "Se&ttings...", {384, 376, 75, 25}, Qt::blue);
    AboutBtn = AddButton(this, "A&bout...", {464, 376, 75, 25}, Qt::blue);
    AboutBtn->setToolTip(QStringLiteral("Contact info."));
    ExitBtn = AddButton(this, "E&xit", {544, 376, 57, 25}, Qt::red);
    StatusBar1 = new TStatusBar({250, 130, 130}, this);
    // Ends at the window's bottom edge: 414 + 19 = 433.
    StatusBar1->setGeometry(0, 414, 622, 19);
    StatusBar1->SetPanelText(0, QStringLiteral("Ready."));
    // Starting text only: ShowSpeedText replaces it, as RichEdit1Change does the length in panel
    // 2.
    StatusBar1->SetPanelText(1, QStringLiteral("Speed: 15 wpm"));
    StatusBar1->SetPanelText(2, QStringLiteral("Length: 0 letters"));
    // The program folder's label is never shown: it only holds the folder. Without a
    // parent it is no part of the window, so screen readers never find it.
    dirLabel_ = std::make_unique<QLabel>();
    // A plain view of the label that dirLabel_ owns; ProgramFolder reads the folder back from its
    // text.
    DirLbl = dirLabel_.get();
    DirLbl->setGeometry(304, 8, 27, 13);

    TieLabel(*Label2, *RichEdit1);
    TieLabel(*Label1, *RichEdit2);
    TieLabel(*Label3, *ScrollBox1);
    // The name stays fixed, while the description changes with the content, as rows of code or a
    // loaded picture's size.
    Image1->setAccessibleName(QStringLiteral("Morse code output"));
    ShowFocusRing(*RichEdit2);
    ShowFocusRing(*ScrollBox1);

    // Differs from the order of creation: the run buttons come first and the text boxes near the
    // end.
    const QList<QWidget*> tabOrder = {GoBtn,        StopBtn,      PauseBtn,    SettingsBtn,
                                      ClearTextBtn, LoadTextBtn,  SaveTextBtn, ViewChartBtn,
                                      LoadImageBtn, SaveImageBtn, AboutBtn,    ExitBtn,
                                      RichEdit1,    RichEdit2,    ScrollBox1};
    // Each call places the second control after the first, so the pairs must run front to back: Go
    // then Stop, Stop then Pause, 14 calls for 15 controls.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The window opens with the focus on the first control in tab order.
    GoBtn->setFocus();
    InstallFormKeys(*this);
    CentreOnScreenWhenShown(*this);
}
