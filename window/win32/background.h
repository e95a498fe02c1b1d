// The window's background picture as the form draws it at its dpi.
#pragma once

#include "window/win32/win32_support.h"

namespace brivana::window::win32 {

// At 96 dpi the picture's pixels are drawn one for one, from the top-left
// corner. At any other dpi the same part of the picture is drawn scaled by
// dpi/96, the layout's own factor, so that the bands and the result area lie
// over the picture as they do at 96 dpi. The scaled copy is made, smoothly
// filtered, when the dpi is set, not at every paint.
class Background {
public:
    // `picture` is the part the window shows at 96 dpi; null draws nothing.
    explicit Background(GdiObject<HBITMAP> picture) : picture_(std::move(picture)) {}

    void setDpi(int dpi);

    // Draws at the top-left corner of `dc`.
    void draw(HDC dc) const;

private:
    HBITMAP shown() const { return scaled_ ? scaled_.get() : picture_.get(); }

    GdiObject<HBITMAP> picture_;
    GdiObject<HBITMAP> scaled_; // null at 96 dpi
};

} // namespace brivana::window::win32
