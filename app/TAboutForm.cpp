/*
 * Builds the About window at fixed pixel positions and runs its three links from one event filter.
 * The constructor creates the pictures and labels, widens texts that need it, then puts the filter
 * on the window and its children. Mouse moves reach eventFilter first, which recolours the links
 * through Highlight; a left-button release on a link goes to its click method, which hands an
 * address to Dialogs(). The link pointers have no initial value, so the filter must go on after
 * they are set.
 */
#include "TAboutForm.h"

#include "files/JpegDecoder.h"
#include "platform/DialogService.h"
#include "platform/FocusRing.h"
#include "platform/Fonts.h"
#include "platform/FormKeys.h"
#include "platform/TImage.h"
#include "platform/WindowPlacement.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

// The constructor leaves this pointer alone: whoever creates the window sets it, before the main
// window's About button calls exec through it.
TAboutForm* AboutForm = nullptr;

namespace {

// Sized in pixels, not points, because the labels' boxes are given in pixels too.
QFont SerifFont(int pixels) {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(pixels);
    return font;
}

void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The artwork is shown squeezed into the picture area, as the picture stretches it.
class StretchedGraphic : public Graphic {
  public:
    // Width and Height report `size`, not the image's own dimensions; the scaling happens at each
    // Draw and the image keeps its own pixels.
    StretchedGraphic(QImage image, QSize size) : image_(std::move(image)), size_(size) {}
    int Width() const override { return size_.width(); }
    int Height() const override { return size_.height(); }
    void Draw(QPainter& painter, const QRect&) const override {
        painter.drawImage(QRect(QPoint(0, 0), size_), image_);
    }
    std::unique_ptr<Graphic> Clone() const override {
        // QImage shares its pixels between copies, so a clone costs little.
        return std::make_unique<StretchedGraphic>(*this);
    }
    QByteArray Encode() const override { return {}; }

  private:
    QImage image_;
    QSize size_;
};

// The circled-C sign, aqua on black.
QImage CopyrightSign() {
    QImage sign(15, 15, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background is filled before anything is drawn.
    sign.fill(Qt::black);
    QPainter painter(&sign);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::cyan);
    // The half-pixel inset keeps the one-pixel pen inside the image: the outline runs from 0.5 to
    // 14.5 and the stroke covers 0 to 15.
    painter.drawEllipse(QRectF(0.5, 0.5, 14, 14));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(sign.rect(), Qt::AlignCenter, QStringLiteral("C"));
    return sign;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    // No title-bar buttons at all; always on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(537, 435);
    setFont(WindowFont());

    // Created first, so it lies at the bottom of the stack: the labels placed over the artwork,
    // such as those at y 355, stay visible.
    Image1 = new TImage(this);
    Image1->setGeometry(0, 0, 537, 369);
    QFile artwork(QStringLiteral(":/About.jpg"));
    artwork.open(QIODevice::ReadOnly);
    Image1->SetGraphic(
        std::make_unique<StretchedGraphic>(DecodeJpeg(artwork.readAll()), QSize(537, 369)));

    Label6 = new QLabel(QStringLiteral("The Sindrel developers"), this);
    Label6->setGeometry(0, 355, 137, 13);
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setFont(SerifFont(11));
    SetTextColour(Label6, Qt::cyan);
    Label6->setToolTip(QStringLiteral("Programmer"));
    Image4 = new TImage(this);
    // Three pixels above the labels' row, so that its lower edge clears the website link.
    Image4->setGeometry(472, 352, 15, 17);
    Image4->SetGraphic(std::make_unique<StretchedGraphic>(CopyrightSign(), QSize(15, 17)));
    Label5 = new QLabel(QStringLiteral("2026"), this);
    Label5->setGeometry(488, 355, 49, 12);
    Label5->setFont(SerifFont(9));
    SetTextColour(Label5, Qt::cyan);
    Image3 = new QLabel(this);
    Image3->setGeometry(128, 0, 73, 57);
    Image3->setToolTip(QStringLiteral("A flag flown with pride over every message we send."));
    Image2 = new QLabel(this);
    Image2->setGeometry(40, 56, 345, 297);
    Image2->setToolTip(QStringLiteral("Pelmark Software"));
    WebsiteLbl =
        AddLink(QStringLiteral("Website: Pelmark Software"), {414, 369, 115, 13}, WebAddress);
    // The hint shows the second address; a click writes to MakerEmail.
    EmailLbl = AddLink(QStringLiteral("E-mail: ") + MakerEmail, {8, 369, 174, 13},
                       QStringLiteral("or ") + MakerSecondEmail);
    Label2 = new QLabel(QStringLiteral("Logo done by: Quintel Systems"), this);
    Label2->setGeometry(194, 355, 149, 13);
    SetTextColour(Label2, Qt::red);
    Label2->setToolTip(QStringLiteral("Logo by the Quintel Systems studio"));
    QuintelLbl =
        AddLink(QStringLiteral("Contact Quintel Systems"), {209, 369, 118, 13}, StudioEmail);
    Label3 = new QLabel(QStringLiteral("Dorvane Version 1.1"), this);
    Label3->setGeometry(8, 390, 150, 13);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(468, 406, 66, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // Texts wider in this platform's fonts than their designed boxes grow to fit,
    // staying inside the window.
    for (QLabel* label : findChildren<QLabel*>()) {
        // Image2 and Image3 carry no text, just a tool tip over a part of the artwork, so their
        // boxes keep their size.
        if (label->text().isEmpty() || label->sizeHint().width() <= label->width())
            continue;
        const int width = label->sizeHint().width();
        // A label grows to the right and moves left only when it would pass the edge: at x 414
        // with a width of 150 it goes to 537 - 150 - 2 = 385 and ends at 535.
        label->setGeometry(std::min(label->x(), this->width() - width - 2), label->y(), width,
                           label->height());
    }

    // Every part of the window reports mouse movement to the highlight rule; only the
    // OK button takes the keyboard focus.
    setMouseTracking(true);
    installEventFilter(this);
    // Covers the children that exist now; a control added later would need tracking and the filter
    // set separately.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
        if (child != Button1)
            child->setFocusPolicy(Qt::NoFocus);
    }
    ShowFocusRing(*Button1);
    InstallFormKeys(*this);
    CentreOnScreenWhenShown(*this);
}

// The label gets no click handling here: the caller must store it in a member that Highlight and
// eventFilter compare against.
QLabel* TAboutForm::AddLink(const QString& caption, QRect geometry, const QString& hint) {
    auto* link = new QLabel(caption, this);
    link->setGeometry(geometry);
    QFont font = WindowFont();
    font.setUnderline(true);
    link->setFont(font);
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(hint);
    SetTextColour(link, Qt::blue);
    return link;
}

// Sets all three links every time, so no earlier highlight has to be remembered; null turns them
// all blue.
void TAboutForm::Highlight(QLabel* link) {
    for (QLabel* each : {WebsiteLbl, EmailLbl, QuintelLbl})
        SetTextColour(each, each == link ? QColor(0, 128, 0) : QColor(0, 0, 255));
}

void TAboutForm::WebsiteLblClick() {
    Dialogs().OpenUrl(WebAddress);
}

void TAboutForm::EmailLblClick() {
    Dialogs().OpenUrl(QStringLiteral("mailto:") + MakerEmail);
}

void TAboutForm::QuintelLblClick() {
    Dialogs().OpenUrl(QStringLiteral("mailto:") + StudioEmail);
}

// Moves over Label3 leave the colours as they are. Moves over the window and the OK button are
// passed on, the others end here.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == WebsiteLbl)
            WebsiteLblMouseMove();
        else if (watched == EmailLbl)
            EmailLblMouseMove();
        else if (watched == QuintelLbl)
            QuintelLblMouseMove();
        else if (watched != Label3)
            FormMouseMove();
        // Labels and pictures ignore the movement, which would then reach the window
        // too and undo the highlight.
        return watched != this && watched != Button1;
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The release is not consumed. If a label lets it through to the window, `watched` is then
        // the window and matches no link, so the address opens once.
        if (watched == WebsiteLbl)
            WebsiteLblClick();
        else if (watched == EmailLbl)
            EmailLblClick();
        else if (watched == QuintelLbl)
            QuintelLblClick();
    }
    return QDialog::eventFilter(watched, event);
}
