#include "window/win32/fonts.h"

#include "window/win32/dpi.h"

#include <cmath>
#include <cwchar>

namespace brivana::window::win32 {

BYTE fontQuality(int dpi) {
    return dpi <= kDesignDpi ? NONANTIALIASED_QUALITY : DEFAULT_QUALITY;
}

GdiObject<HFONT> createLayoutFont(const FontSpec& spec, int dpi) {
    LOGFONTW font{};
    font.lfHeight = -static_cast<LONG>(std::lround(spec.points * dpi / 72.0));
    font.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = fontQuality(dpi);
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::wcsncpy(font.lfFaceName, kStandInFace, LF_FACESIZE - 1);
    return GdiObject<HFONT>(CreateFontIndirectW(&font));
}

} // namespace brivana::window::win32
