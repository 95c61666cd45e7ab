#pragma once

#include <QDialog>

class Picture;
class QScrollArea;
class TButton;
class TImage;

// The window showing the Morse chart picture, from which the code image takes its
// pixel format and palette.
class TChartForm : public QDialog {
    Q_OBJECT
  public:
    explicit TChartForm(QWidget* parent = nullptr);

    // Puts the whole chart picture, with its palette, on the clipboard.
    void CopyBtnClick();
    // The chart picture, whose format and palette the code image takes.
    const Picture& Chart() const;

    QScrollArea* ScrollBox1 = nullptr;
    TImage* Image1 = nullptr;
    TButton* BitBtn1 = nullptr;
    TButton* CopyBtn = nullptr;

  protected:
    // A new font sizes the buttons and the window again.
    void changeEvent(QEvent* event) override;

  private:
    void LayOut();
};

// The one chart window, from start-up to exit.
extern TChartForm* ChartForm;
