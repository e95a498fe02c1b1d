#include "window/win32/background_picture.h"

#include "resources/resources.h"
#include "window/layout.h"

#include <cstdlib>
#include <cstring>

namespace brivana::window::win32 {

namespace {

// The visible part, the client area at the layout's own dpi: 24 bits per
// pixel, each row padded to whole 32-bit words.
constexpr LONG kWidth = twipsToPixels(kForm.clientWidth, kDesignDpi);
constexpr LONG kHeight = twipsToPixels(kForm.clientHeight, kDesignDpi);
constexpr DWORD kRowBytes = (kWidth * 3 + 3) / 4 * 4;
constexpr DWORD kPixelBytes = kRowBytes * kHeight;

struct RawData {
    const unsigned char* bytes = nullptr;
    DWORD size = 0;
};

// Raw-data resource `id` of `module`; no bytes when it is missing.
RawData findRawData(HINSTANCE module, WORD id) {
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    if (!found) {
        return {};
    }
    return {static_cast<const unsigned char*>(LockResource(LoadResource(module, found))),
            SizeofResource(module, found)};
}

// Whether `header` describes the stored visible part: uncompressed, 24 bits
// per pixel, its size, with all its rows in `data`.
bool isVisiblePart(const BITMAPINFOHEADER& header, const RawData& data) {
    return header.biSize == sizeof header && header.biWidth == kWidth &&
           std::abs(header.biHeight) == kHeight && header.biPlanes == 1 &&
           header.biBitCount == 24 && header.biCompression == BI_RGB &&
           data.size >= sizeof header + kPixelBytes;
}

} // namespace

// A device-independent bitmap of the stored pixels keeps their colours
// exactly, whatever the screen's depth.
GdiObject<HBITMAP> loadVisibleBackground(HINSTANCE module) {
    const RawData data = findRawData(module, resources::kBackgroundPictureId);
    BITMAPINFO format{};
    if (!data.bytes || data.size < sizeof format.bmiHeader) {
        return nullptr;
    }
    std::memcpy(&format.bmiHeader, data.bytes, sizeof format.bmiHeader);
    if (!isVisiblePart(format.bmiHeader, data)) {
        return nullptr;
    }
    void* pixels = nullptr;
    GdiObject<HBITMAP> bitmap(
        CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (bitmap) {
        std::memcpy(pixels, data.bytes + sizeof format.bmiHeader, kPixelBytes);
    }
    return bitmap;
}

} // namespace brivana::window::win32
