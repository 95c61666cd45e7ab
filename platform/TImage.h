#pragma once

#include "Colour.h"
#include "Picture.h"

#include <QWidget>

// An image control: shows its picture at its top-left corner, sizes itself to the
// picture while AutoSize is on, and paints only the part of it that is exposed.
// Screen readers see it as a graphic with the accessible name and description its owner
// sets, and the accessible value below.
class TImage : public QWidget {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);

    const Picture& GetPicture() const { return picture_; }
    // Replaces the picture; the control resizes (AutoSize) and repaints.
    void SetPicture(const Picture& picture);
    void SetGraphic(std::unique_ptr<Graphic> graphic);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // Resize the picture's bitmap (a picture of another kind is first replaced by an
    // empty bitmap); the control follows.
    void SetBitmapWidth(int width);
    void SetBitmapHeight(int height);

    // Set pixels of the picture's bitmap, as the canvas does: an empty picture gets a
    // bitmap of the control's size; a picture of another kind throws FrameworkError
    // "Can only modify an image if it contains a bitmap".
    void FillRect(int x, int y, int width, int height, Colour colour);
    void SetPixel(int x, int y, Colour colour) { FillRect(x, y, 1, 1, colour); }
    // The colour of pixel (x, y) of the bitmap; white when there is none.
    Colour Pixel(int x, int y) const;

    // What a screen reader reads as the image's value (a swatch's colour); empty for none.
    QString AccessibleValue() const { return accessibleValue_; }
    // Sets the accessible value and tells the screen reader when it changed.
    void SetAccessibleValue(const QString& value);

  signals:
    // A user's click on the control.
    void OnClick();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Bitmap& CanvasBitmap();
    void PictureChanged();

    Picture picture_;
    bool autoSize_ = false;
    QString accessibleValue_;
};

// Paints every pixel of `image` from column startX and row startY to its right and
// bottom edges in `colour`; a start at or beyond an edge paints nothing.
void FillImage(int startX, int startY, Colour colour, TImage& image);
