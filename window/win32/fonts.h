// The fonts the window's texts are set in, at the window's dpi.
//
// The layout's face, "MS Sans Serif", is a bitmap face: it has sizes for 96
// and 120 dpi only, drawn in steps at any other dpi, and holds only the
// characters of the system's ANSI code page, so a system whose code page
// lacks "à" loses it from "Età". Its TrueType successor, "Microsoft Sans
// Serif", was drawn to the same widths, scales to every dpi and carries
// every character of the window's texts whatever the code page; Windows has
// it since Windows 2000. Where it is missing the font mapper takes the
// nearest sans-serif face.
#pragma once

#include "window/layout.h"
#include "window/win32/win32_support.h"

namespace brivana::window::win32 {

inline constexpr wchar_t kStandInFace[] = L"Microsoft Sans Serif";

// Smoothing: none up to 96 dpi, where the strokes are about a pixel wide and
// smoothing greys bold text until it no longer reads as bold (as the design's
// bitmap face never was); above, the user's own choice (ClearType unless
// turned off).
BYTE fontQuality(int dpi);

// `spec`'s size and weight in the stand-in face at `dpi`, for Unicode text.
GdiObject<HFONT> createLayoutFont(const FontSpec& spec, int dpi);

} // namespace brivana::window::win32
