#include "QtDialogService.h"

#include "TFileDialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>
#include <algorithm>

namespace {

QMessageBox::Icon IconOf(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::mtError:
        return QMessageBox::Critical;
    case MsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case MsgDlgType::mtInformation:
        return QMessageBox::Information;
    case MsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case MsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// The standard title of a message box of each kind.
QString TitleOf(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::mtError:
        return QStringLiteral("Error");
    case MsgDlgType::mtConfirmation:
        return QStringLiteral("Confirm");
    case MsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case MsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case MsgDlgType::mtCustom:
        break;
    }
    return ApplicationTitle();
}

} // namespace

void QtDialogService::ShowException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ExceptionText(message),
                    QMessageBox::Ok);
    box.exec();
}

MsgDlgBtn QtDialogService::MessageDlg(const QString& text, MsgDlgType type, bool yesNo) {
    QMessageBox box(IconOf(type), TitleOf(type), text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgDlgBtn::mbOK;
    case QMessageBox::Yes:
        return MsgDlgBtn::mbYes;
    default:
        return yesNo ? MsgDlgBtn::mbNo : MsgDlgBtn::mbCancel;
    }
}

void QtDialogService::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok);
    box.exec();
}

QtDialogService::QtDialogService() {
    customColours_.fill(qRgb(255, 255, 255));
    // Settings in a folder below a file: every read finds nothing, every write fails
    // quietly, whoever the user is.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

std::optional<Colour> QtDialogService::ChooseColour(Colour initial) {
    // Qt's own dialog, whose custom colours the program sets and reads.
    QColorDialog dialog(QColor(ToQRgb(initial)));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    for (int i = 0; i < static_cast<int>(customColours_.size()); ++i)
        QColorDialog::setCustomColor(i, QColor(customColours_[static_cast<size_t>(i)]));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Custom colours edited in a cancelled dialog are forgotten at the next opening.
    for (int i = 0; i < static_cast<int>(customColours_.size()); ++i)
        customColours_[static_cast<size_t>(i)] = QColorDialog::customColor(i).rgb();
    return FromQRgb(dialog.selectedColor().rgb());
}

namespace {

// "All (*.a;*.b)|*.a;*.b|Text (*.txt)|*.txt" as Qt's name filters, each the description as
// written followed by its patterns in Qt's form: "All (*.a;*.b) (*.a *.b)",
// "Text (*.txt) (*.txt)". A dialog that hides the filters' details shows the
// descriptions exactly as written.
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        names << QStringLiteral("%1 (%2)").arg(
            parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return names;
}

} // namespace

bool QtDialogService::RunFileDialog(TFileDialog& dialog) {
    const bool save = dialog.DialogKind() == TFileDialog::Kind::Save;
    QFileDialog box;
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::AnyFile); // a missing file fails in the load step, not here
    box.setOption(QFileDialog::DontConfirmOverwrite, !save);
    box.setOption(QFileDialog::DontUseNativeDialog, dialog.PicturePreview());
    box.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = NameFilters(dialog.Filter());
    box.setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    if (!dialog.DefaultExt().isEmpty())
        box.setDefaultSuffix(
            QString(dialog.DefaultExt()).remove(0, dialog.DefaultExt().startsWith('.') ? 1 : 0));
    if (dialog.FileName.isEmpty()) {
        box.setDirectory(dialog.InitialDir);
    } else {
        box.setDirectory(QFileInfo(dialog.FileName).absolutePath());
        box.selectFile(dialog.FileName);
    }
    QLabel* preview = nullptr;
    if (dialog.PicturePreview()) {
        // A preview pane of the selected picture beside the file list.
        preview = new QLabel(&box);
        preview->setFixedSize(160, 160);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        if (auto* layout = qobject_cast<QGridLayout*>(box.layout()))
            layout->addWidget(preview, 0, layout->columnCount(), layout->rowCount(), 1);
        QObject::connect(
            &box, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
                const QImage image(path);
                preview->setPixmap(image.isNull() ? QPixmap()
                                                  : QPixmap::fromImage(image.scaled(
                                                        preview->size(), Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation)));
            });
    }
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileName = QFileInfo(box.selectedFiles().first()).absoluteFilePath();
    // With the details hidden, the dialog may name the chosen entry by its description alone.
    const QString chosen = box.selectedNameFilter();
    const qsizetype entry =
        std::find_if(filters.begin(), filters.end(),
                     [&chosen](const QString& filter) {
                         return filter == chosen || filter.startsWith(chosen + QLatin1String(" ("));
                     }) -
        filters.begin();
    dialog.FilterIndex = entry < filters.size() ? static_cast<int>(entry) + 1 : 1;
    return true;
}

void QtDialogService::OpenUrl(const QString& target) {
    QDesktopServices::openUrl(QUrl(target));
}

namespace {
DialogService* installedService = nullptr;
} // namespace

DialogService& Dialogs() {
    static QtDialogService qtService;
    return installedService ? *installedService : qtService;
}

void SetDialogs(DialogService* service) {
    installedService = service;
}

QString ExceptionText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + QChar('.');
    return message;
}

QString ApplicationTitle() {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}
