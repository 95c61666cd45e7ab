#pragma once

#include "Bitmap.h"
#include "Graphic.h"

#include <memory>

// Holds at most one graphic of one kind.
class Picture {
  public:
    Picture() = default;
    Picture(const Picture& other) { Assign(other); }
    Picture& operator=(const Picture& other) {
        Assign(other);
        return *this;
    }
    Picture(Picture&&) noexcept = default;
    Picture& operator=(Picture&&) noexcept = default;

    // The graphic, or nullptr when the picture is empty.
    Graphic* GetGraphic() const { return graphic_.get(); }
    // The bitmap, or nullptr when the picture holds none.
    const Bitmap* AsBitmap() const { return dynamic_cast<const Bitmap*>(graphic_.get()); }
    Bitmap* AsBitmap() { return dynamic_cast<Bitmap*>(graphic_.get()); }
    // The bitmap; a picture that is empty or holds another kind gets a new empty bitmap.
    Bitmap& GetBitmap();
    void SetGraphic(std::unique_ptr<Graphic> graphic) { graphic_ = std::move(graphic); }
    // Makes this picture a copy of `other`'s graphic (format and palette included).
    void Assign(const Picture& other);

    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

  private:
    std::unique_ptr<Graphic> graphic_;
};
