// The window's background picture, a baseline JPEG carried as raw data in
// the resource section and decoded by the system's own picture loader.
#pragma once

#include "window/win32/win32_support.h"

namespace brivana::window::win32 {

// Decodes raw-data resource `id` of `module` and keeps its top-left part of
// at most `visible` pixels (the rest is never shown) as a bitmap of its own;
// null when the resource is missing or cannot be decoded.
GdiObject<HBITMAP> decodeBackgroundPicture(HINSTANCE module, WORD id, SIZE visible);

} // namespace brivana::window::win32
