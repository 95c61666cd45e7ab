/*
 * Shows a picture in a widget, lets callers paint on its bitmap and gives screen readers a value.
 * Replacing or resizing the picture ends in PictureChanged, which fits the control to it under
 * AutoSize and schedules a repaint. FillRect changes pixels but not the size of an existing
 * bitmap, so it repaints just the rectangle it touched.
 */
#include "TImage.h"

#include "FrameworkError.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A TImage as screen readers see it: a graphic, with its accessible value.
class AccessibleImage : public QAccessibleWidget {
  public:
    explicit AccessibleImage(TImage* image) : QAccessibleWidget(image, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<const TImage*>(widget())->AccessibleValue();
        return QAccessibleWidget::text(t);
    }
};

// Qt offers each class name up the object's inheritance chain, so subclasses of TImage match too;
// null leaves other objects to the other factories.
QAccessibleInterface* AccessibleImageFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TImage::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new AccessibleImage(static_cast<TImage*>(object));
    return nullptr;
}

} // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // A function's static is initialised once, so the first image installs the factory and later
    // ones don't add it again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AccessibleImageFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void TImage::SetAccessibleValue(const QString& value) {
    if (value == accessibleValue_)
        return;
    // Stored before the event goes out, so a reader that asks for the value in response gets the
    // new one.
    accessibleValue_ = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void TImage::SetPicture(const Picture& picture) {
    picture_.Assign(picture);
    PictureChanged();
}

void TImage::SetGraphic(std::unique_ptr<Graphic> graphic) {
    picture_.SetGraphic(std::move(graphic));
    PictureChanged();
}

void TImage::SetAutoSize(bool on) {
    autoSize_ = on;
    // Switched on, the control takes its picture's size, none for an empty picture.
    if (on)
        resize(picture_.Width(), picture_.Height());
}

void TImage::SetBitmapWidth(int width) {
    picture_.GetBitmap().SetWidth(width);
    PictureChanged();
}

void TImage::SetBitmapHeight(int height) {
    picture_.GetBitmap().SetHeight(height);
    PictureChanged();
}

Bitmap& TImage::CanvasBitmap() {
    // A first fill on an empty 100 by 50 control creates a 100 by 50 bitmap, which already matches
    // the control, so no resize is needed.
    if (!picture_.GetGraphic()) {
        Bitmap& bitmap = picture_.GetBitmap();
        bitmap.SetWidth(width());
        bitmap.SetHeight(height());
        return bitmap;
    }
    if (Bitmap* bitmap = picture_.AsBitmap())
        return *bitmap;
    throw FrameworkError("Can only modify an image if it contains a bitmap");
}

void TImage::FillRect(int x, int y, int width, int height, Colour colour) {
    CanvasBitmap().FillRect(x, y, width, height, colour);
    update(QRect(x, y, width, height));
}

Colour TImage::Pixel(int x, int y) const {
    const Bitmap* bitmap = picture_.AsBitmap();
    return bitmap ? bitmap->Pixel(x, y) : White;
}

void TImage::PictureChanged() {
    // An emptied picture leaves the control at its last size, whereas switching AutoSize on with
    // an empty picture shrinks it to nothing.
    if (autoSize_ && picture_.GetGraphic())
        resize(picture_.Width(), picture_.Height());
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (const Graphic* graphic = picture_.GetGraphic()) {
        QPainter painter(this);
        graphic->Draw(painter, event->rect());
    }
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    // The widget that was pressed gets the release wherever the pointer is, so sliding off before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

void FillImage(int startX, int startY, Colour colour, TImage& image) {
    const int width = image.width() - startX;
    const int height = image.height() - startY;
    // In an image 100 wide, startX 30 leaves 70 columns, 30 to 99, and startX 100 leaves 0.
    // Skipping that case also means an empty picture gets no bitmap and one of another kind
    // doesn't throw.
    if (width > 0 && height > 0)
        image.FillRect(startX, startY, width, height, colour);
}
