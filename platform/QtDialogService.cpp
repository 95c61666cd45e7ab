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
#include <QRegularExpression>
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

// Makes `box` at least as wide as the title bar a window manager gives it needs: its title
// in a bold face beside an icon and three buttons, each about two lines of text wide. A box
// sized to a short text alone has its title cut off ("S… I").
void FitTitle(QMessageBox& box) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
    if (auto* layout = qobject_cast<QGridLayout*>(box.layout()))
        layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                        layout->rowCount(), 0, 1, layout->columnCount());
}

} // namespace

void QtDialogService::ShowException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ExceptionText(message),
                    QMessageBox::Ok);
    FitTitle(box);
    box.exec();
}

MsgDlgBtn QtDialogService::MessageDlg(const QString& text, MsgDlgType type, bool yesNo) {
    QMessageBox box(IconOf(type), TitleOf(type), text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    FitTitle(box);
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
    FitTitle(box);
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

// A pattern of the filter in Qt's form. "*.*" matches every name, also one without a dot,
// as users of file dialogs expect; Qt's glob would demand a dot.
QString QtPattern(const QString& pattern) {
    return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
}

// "All (*.a;*.b)|*.a;*.b|Text (*.txt)|*.txt" as Qt's name filters, each the description as
// written followed by its patterns in Qt's form: "All (*.a;*.b) (*.a *.b)",
// "Text (*.txt) (*.txt)". A dialog that hides the filters' details shows the
// descriptions exactly as written.
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'));
        std::transform(patterns.begin(), patterns.end(), patterns.begin(), QtPattern);
        names << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return names;
}

// The extension each entry of `filter` adds to a name saved without one: the entry's own
// when it names a single extension ("*.png"), else `defaultExt` (without its dot).
QStringList EntryExtensions(const QString& filter, const QString& defaultExt) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    const QString fallback =
        defaultExt.startsWith(QLatin1Char('.')) ? defaultExt.mid(1) : defaultExt;
    QStringList extensions;
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        const QString& pattern = parts[i];
        const bool single = pattern.startsWith(QLatin1String("*.")) && pattern.size() > 2 &&
                            !pattern.mid(2).contains(QRegularExpression(QStringLiteral("[*?;]")));
        extensions << (single ? pattern.mid(2) : fallback);
    }
    return extensions;
}

// The entry of `filters` that the dialog reports as `chosen`: with the details hidden, it
// may name the entry by its description alone. filters.size() when none matches.
qsizetype EntryOf(const QStringList& filters, const QString& chosen) {
    return std::find_if(filters.begin(), filters.end(),
                        [&chosen](const QString& filter) {
                            return filter == chosen ||
                                   filter.startsWith(chosen + QLatin1String(" ("));
                        }) -
           filters.begin();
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
    if (save) {
        // A name saved without an extension takes the one of the kind chosen in the list.
        const QStringList extensions = EntryExtensions(dialog.Filter(), dialog.DefaultExt());
        const auto followEntry = [&box, filters, extensions](const QString& chosen) {
            const qsizetype entry = EntryOf(filters, chosen);
            if (entry < extensions.size())
                box.setDefaultSuffix(extensions[entry]);
        };
        QObject::connect(&box, &QFileDialog::filterSelected, &box, followEntry);
        followEntry(box.selectedNameFilter());
    }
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
    const qsizetype entry = EntryOf(filters, box.selectedNameFilter());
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
