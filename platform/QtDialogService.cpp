#include "QtDialogService.h"

#include "TFileDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileInfo>
#include <QMessageBox>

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
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ExceptionText(message), QMessageBox::Ok);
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

std::optional<Colour> QtDialogService::ChooseColour(Colour initial) {
    QColorDialog dialog(QColor(ToQRgb(initial)));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FromQRgb(dialog.selectedColor().rgb());
}

namespace {

// "Text (*.txt)|*.txt|All|*.*" as Qt's name filters: "Text (*.txt)", "All (*.*)".
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        if (paren > 0)
            description = description.left(paren).trimmed();
        names << QStringLiteral("%1 (%2)").arg(description, QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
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
    const QStringList filters = NameFilters(dialog.Filter());
    box.setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    if (!dialog.DefaultExt().isEmpty())
        box.setDefaultSuffix(QString(dialog.DefaultExt()).remove(0, dialog.DefaultExt().startsWith('.') ? 1 : 0));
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
        QObject::connect(&box, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
            const QImage image(path);
            preview->setPixmap(image.isNull() ? QPixmap()
                                              : QPixmap::fromImage(image.scaled(preview->size(), Qt::KeepAspectRatio,
                                                                                Qt::SmoothTransformation)));
        });
    }
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileName = QFileInfo(box.selectedFiles().first()).absoluteFilePath();
    dialog.FilterIndex = static_cast<int>(filters.indexOf(box.selectedNameFilter())) + 1;
    return true;
}

void QtDialogService::OpenUrl(const QString& target) { QDesktopServices::openUrl(QUrl(target)); }

namespace {
DialogService* installedService = nullptr;
} // namespace

DialogService& Dialogs() {
    static QtDialogService qtService;
    return installedService ? *installedService : qtService;
}

void SetDialogs(DialogService* service) { installedService = service; }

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
