#include "TChartForm.h"

#include "MorseChart.h"

#include "files/PictureFiles.h"
#include "platform/Bitmap.h"
#include "platform/FocusRing.h"
#include "platform/Fonts.h"
#include "platform/FormKeys.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "platform/WindowPlacement.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

TChartForm* ChartForm = nullptr;

namespace {

// The chart picture, shown drawn afresh at the screen's scale where that is not 1, so that
// it is sharp at 200 % rather than enlarged; the picture itself, which Copy to Clipboard
// and the code image take, stays the chart bitmap.
class SharpChartImage : public TImage {
  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        // The scale of what is painted on, in device pixels: the screen's, or a grab's.
        const double scale = painter.deviceTransform().m11();
        if (scale == 1) {
            painter.end();
            TImage::paintEvent(event);
            return;
        }
        if (sharp_.isNull() || sharp_.devicePixelRatio() != scale)
            sharp_ = DrawMorseChart(scale);
        const QRect area = event->rect();
        painter.drawImage(area, sharp_,
                          QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale));
    }

  private:
    QImage sharp_;
};

} // namespace

TChartForm::TChartForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Morse Chart"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    ScrollBox1 = new QScrollArea(this);
    // The scroll box owns the image before the chart is loaded: a failed load leaks nothing.
    Image1 = new SharpChartImage;
    ScrollBox1->setWidget(Image1);
    Image1->SetAutoSize(true);
    // The chart is built into the program (drawn by tools/MakeChart from the alphabet).
    Image1->SetGraphic(LoadPictureFile(QStringLiteral(":/Chart.bmp")));
    Image1->setAccessibleName(QStringLiteral("Morse chart"));
    Image1->setAccessibleDescription(
        QStringLiteral("Every letter, figure and sign with its Morse code"));
    ScrollBox1->setAccessibleName(QStringLiteral("Morse chart"));
    BitBtn1 = new TButton(QStringLiteral("&Ok"), this);
    connect(BitBtn1, &TButton::OnClick, this, &QDialog::accept);
    ShowFocusRing(*ScrollBox1);
    ShowFocusRing(*BitBtn1);
    CopyBtn = new TButton(QStringLiteral("&Copy to Clipboard"), this);
    connect(CopyBtn, &TButton::OnClick, this, &TChartForm::CopyBtnClick);
    LayOut();
    InstallFormKeys(*this);
    CentreOnScreenWhenShown(*this);
}

void TChartForm::LayOut() {
    // The whole chart in view, no scrolling; the buttons below it as large as their
    // captions need in the window's font, and never smaller than the usual 75 × 25.
    const int frame = 2 * ScrollBox1->frameWidth();
    ScrollBox1->setGeometry(1, 0, Image1->width() + frame, Image1->height() + frame);
    const int clientWidth = ScrollBox1->width() + 2;
    const int top = ScrollBox1->height() + 7;
    const QSize ok = BitBtn1->sizeHint().expandedTo(QSize(75, 25));
    const QSize copy = CopyBtn->sizeHint().expandedTo(QSize(75, 25));
    const int height = std::max(ok.height(), copy.height());
    BitBtn1->setGeometry((clientWidth - ok.width()) / 2, top, ok.width(), height);
    CopyBtn->setGeometry(clientWidth - 10 - copy.width(), top, copy.width(), height);
    setFixedSize(clientWidth, top + height + 7);
}

void TChartForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The constructor's own font change comes before the controls exist.
    if (event->type() == QEvent::FontChange && CopyBtn)
        LayOut();
}

const Picture& TChartForm::Chart() const {
    return Image1->GetPicture();
}

void TChartForm::CopyBtnClick() {
    if (const Bitmap* chart = Image1->GetPicture().AsBitmap())
        QGuiApplication::clipboard()->setImage(chart->Image().copy());
}
