#include "TChartForm.h"

#include "files/PictureFiles.h"
#include "platform/Bitmap.h"
#include "platform/FocusRing.h"
#include "platform/Fonts.h"
#include "platform/FormKeys.h"
#include "platform/TButton.h"
#include "platform/TImage.h"
#include "platform/WindowPlacement.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>

TChartForm* ChartForm = nullptr;

TChartForm::TChartForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Morse Chart"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(627, 408);
    setFont(WindowFont());
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setGeometry(1, 0, 625, 369);
    // The scroll box owns the image before the chart is loaded: a failed load leaks nothing.
    Image1 = new TImage;
    ScrollBox1->setWidget(Image1);
    Image1->SetAutoSize(true);
    // The chart is built into the program (drawn by tools/MakeChart from the alphabet).
    Image1->SetGraphic(LoadPictureFile(QStringLiteral(":/Chart.bmp")));
    Image1->setAccessibleName(QStringLiteral("Morse chart"));
    Image1->setAccessibleDescription(
        QStringLiteral("Every letter, figure and sign with its Morse code"));
    ScrollBox1->setAccessibleName(QStringLiteral("Morse chart"));
    BitBtn1 = new TButton(QStringLiteral("&Ok"), this);
    BitBtn1->setGeometry(276, 376, 75, 25);
    connect(BitBtn1, &TButton::OnClick, this, &QDialog::accept);
    ShowFocusRing(*ScrollBox1);
    ShowFocusRing(*BitBtn1);
    CopyBtn = new TButton(QStringLiteral("&Copy to Clipboard"), this);
    CopyBtn->setGeometry(508, 375, 109, 25);
    connect(CopyBtn, &TButton::OnClick, this, &TChartForm::CopyBtnClick);
    InstallFormKeys(*this);
    CentreOnScreenWhenShown(*this);
}

const Picture& TChartForm::Chart() const {
    return Image1->GetPicture();
}

void TChartForm::CopyBtnClick() {
    if (const Bitmap* chart = Image1->GetPicture().AsBitmap())
        QGuiApplication::clipboard()->setImage(chart->Image().copy());
}
