/*
 * Supplies a picture's bitmap on demand and copies pictures by cloning.
 */
#include "Picture.h"

Bitmap& Picture::GetBitmap() {
    if (Bitmap* bitmap = AsBitmap())
        return *bitmap;
    auto bitmap = std::make_unique<Bitmap>();
    Bitmap& result = *bitmap;
    // This destroys any graphic of another kind.
    graphic_ = std::move(bitmap);
    return result;
}

void Picture::Assign(const Picture& other) {
    if (&other != this)
        graphic_ = other.graphic_ ? other.graphic_->Clone() : nullptr;
}
