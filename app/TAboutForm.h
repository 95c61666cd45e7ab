#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TImage;

// The About window: the maker's artwork, credits and three links that turn green under
// the mouse.
class TAboutForm : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutForm(QWidget* parent = nullptr);

    void WebsiteLblClick();
    void EmailLblClick();
    void QuintelLblClick();
    // The highlight rule: the link under the mouse green, the others blue.
    void WebsiteLblMouseMove() { Highlight(WebsiteLbl); }
    void EmailLblMouseMove() { Highlight(EmailLbl); }
    void QuintelLblMouseMove() { Highlight(QuintelLbl); }
    void FormMouseMove() { Highlight(nullptr); }

    TImage* Image1;
    QLabel* Label6;
    TImage* Image4;
    QLabel* Label5;
    QLabel* Image3;
    QLabel* Image2;
    QLabel* WebsiteLbl;
    QLabel* EmailLbl;
    QLabel* Label2;
    QLabel* QuintelLbl;
    QLabel* Label3;
    QPushButton* Button1;

    // The window's settings: the addresses its links open.
    QString WebAddress = QStringLiteral("https://www.example.org/pelmark/");
    QString MakerEmail = QStringLiteral("dorvane@example.org");
    QString MakerSecondEmail = QStringLiteral("pelmark@example.org");
    QString StudioEmail = QStringLiteral("studio@quintel.example.org");

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Highlight(QLabel* link);
    QLabel* AddLink(const QString& caption, QRect geometry, const QString& hint);
};

// The one About window, from start-up to exit.
extern TAboutForm* AboutForm;
