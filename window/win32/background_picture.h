// The window's background picture, a baseline JPEG carried as raw data in
// the resource section and decoded by the system's own picture loader.
#pragma once

#include "window/win32/win32_support.h"

namespace brivana::window::win32 {

// The part of the background picture the window shows at 96 dpi, its
// top-left 268 x 326 pixels, as a bitmap of its own; null when it cannot be
// had. Scaling it to other dpi is the caller's.
GdiObject<HBITMAP> loadVisibleBackground(HINSTANCE module);

// Decodes raw-data resource `id` of `module` and keeps its top-left part of
// at most `visible` pixels (the rest is never shown) as a bitmap of its own;
// null when the resource is missing or cannot be decoded.
GdiObject<HBITMAP> decodeBackgroundPicture(HINSTANCE module, WORD id, SIZE visible);

} // namespace brivana::window::win32
