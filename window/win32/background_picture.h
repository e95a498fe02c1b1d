// The window's background picture. The executable carries the part of it
// that the client area shows at 96 dpi, ready to draw, as a bitmap resource
// made from the JPEG by the artwork generator: starting needs no picture
// decoder.
#pragma once

#include "window/win32/win32_support.h"

namespace brivana::window::win32 {

// The background's top-left 268 x 326 pixels, the part the window shows at
// 96 dpi, one picture pixel per screen pixel; null when the resource is
// missing or the system cannot make the bitmap. Scaling it to other dpi is
// the caller's.
GdiObject<HBITMAP> loadVisibleBackground(HINSTANCE module);

} // namespace brivana::window::win32
