#pragma once

#include <QPlainTextEdit>

// A plain-text box whose paste survives the source vanishing under it. A middle-click
// paste of the box's own selection hands the box mime data that the box itself owns;
// the insertion moves the selection, the window system's selection is taken over again,
// and the mime data being inserted is deleted mid-way. The box therefore inserts a copy
// of the text taken before anything changes, and ignores a missing or empty source.
class TextBox : public QPlainTextEdit {
  public:
    explicit TextBox(QWidget* parent) : QPlainTextEdit(parent) {}

  protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
