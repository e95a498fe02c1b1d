#include "window/win32/background.h"

#include "window/win32/dpi.h"

namespace brivana::window::win32 {

namespace {

SIZE bitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
        return {0, 0};
    }
    return {info.bmWidth, info.bmHeight};
}

// `picture` stretched to `size` with the system's smoothing filter.
GdiObject<HBITMAP> stretched(HBITMAP picture, SIZE from, SIZE size) {
    const HDC screen = GetDC(nullptr);
    GdiObject<HBITMAP> copy(CreateCompatibleBitmap(screen, size.cx, size.cy));
    const HDC source = CreateCompatibleDC(screen);
    const HDC target = CreateCompatibleDC(screen);
    if (copy) {
        const Selection sourceSelection(source, picture);
        const Selection targetSelection(target, copy.get());
        SetStretchBltMode(target, HALFTONE);
        SetBrushOrgEx(target, 0, 0, nullptr); // as HALFTONE requires
        StretchBlt(target, 0, 0, size.cx, size.cy, source, 0, 0, from.cx, from.cy, SRCCOPY);
    }
    DeleteDC(target);
    DeleteDC(source);
    ReleaseDC(nullptr, screen);
    return copy;
}

} // namespace

void Background::setDpi(int dpi) {
    scaled_.reset();
    const SIZE size = bitmapSize(picture_.get());
    if (dpi == kDesignDpi || size.cx == 0) {
        return;
    }
    scaled_ = stretched(picture_.get(), size,
                        {scaleFromDesign(size.cx, dpi), scaleFromDesign(size.cy, dpi)});
}

void Background::draw(HDC dc) const {
    const HBITMAP picture = shown();
    const SIZE size = bitmapSize(picture);
    if (size.cx == 0) {
        return;
    }
    const HDC source = CreateCompatibleDC(dc);
    {
        const Selection selected(source, picture);
        BitBlt(dc, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
    }
    DeleteDC(source);
}

} // namespace brivana::window::win32
