/*
 * Execute hands the object itself to the dialog service, by reference, so one object carries the
 * settings in and the choice out.
 */
#include "TFileDialog.h"

#include "DialogService.h"

#include <QDir>
#include <QStandardPaths>

TFileDialog::TFileDialog(Kind kind, QString filter, QString defaultExt, bool picturePreview)
    : kind_(kind), filter_(std::move(filter)), defaultExt_(std::move(defaultExt)),
      picturePreview_(picturePreview) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The emptiness test comes first because QDir takes an empty path as the current folder, which
    // would pass as existing.
    InitialDir = !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

bool TFileDialog::Execute() {
    return Dialogs().RunFileDialog(*this);
}
