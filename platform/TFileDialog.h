#pragma once

#include <QString>

// A file dialog component: its settings, and the file name and filter entry chosen at
// its last confirmed use, which its next use starts from.
class TFileDialog {
  public:
    enum class Kind { Open, Save };

    // `filter`: descriptions and patterns joined by "|", description first, patterns
    // separated by ";". `defaultExt` is added to a name typed without an extension.
    TFileDialog(Kind kind, QString filter, QString defaultExt, bool picturePreview);

    // Shows the dialog modally; true when the user confirmed a file name (FileName).
    bool Execute();

    Kind DialogKind() const { return kind_; }
    const QString& Filter() const { return filter_; }
    const QString& DefaultExt() const { return defaultExt_; }
    bool PicturePreview() const { return picturePreview_; }
    // The full path chosen last, or empty before the first confirmed use.
    QString FileName;
    // The filter entry chosen last, counted from 1.
    int FilterIndex = 1;
    // The folder of the first use: the user's Documents folder, else the home folder.
    QString InitialDir;

  private:
    Kind kind_;
    QString filter_;
    QString defaultExt_;
    bool picturePreview_;
};
