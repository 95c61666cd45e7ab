#include "QtDialogService.h"

#include <QColorDialog>
#include <QCoreApplication>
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
