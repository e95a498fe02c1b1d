// What the Win32 backend's tests share: reading back what a window paints,
// colours, texts and the message queue.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace brivana::window::win32::testing_support {

struct Colour {
    int red;
    int green;
    int blue;
};

// A window's client area as it paints itself (WM_PRINTCLIENT), read back.
class Snapshot {
public:
    explicit Snapshot(HWND window) {
        RECT client{};
        GetClientRect(window, &client);
        width_ = client.right;
        height_ = client.bottom;
        BITMAPINFO format{};
        format.bmiHeader = {
            sizeof format.bmiHeader, width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        const HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP bitmap = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ previous = SelectObject(dc, bitmap);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        pixels_.assign(pixels, pixels + static_cast<std::size_t>(width_) * height_);
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    int width() const { return width_; }
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    int height() const { return height_; }

    Colour at(int x, int y) const {
        const std::uint32_t pixel = pixels_.at(static_cast<std::size_t>(y) * width_ + x);
        return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                static_cast<int>(pixel & 0xFF)};
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

inline bool closeTo(Colour seen, Colour wanted, int tolerance) {
    return std::abs(seen.red - wanted.red) <= tolerance &&
           std::abs(seen.green - wanted.green) <= tolerance &&
           std::abs(seen.blue - wanted.blue) <= tolerance;
}

inline std::string describe(Colour colour) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", colour.red, colour.green, colour.blue);
    return text;
}

inline Colour systemColour(int index) {
    const COLORREF colour = GetSysColor(index);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

inline std::wstring textOf(HWND window) {
    wchar_t text[256]{};
    SendMessageW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

inline void pumpMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// How far the part of `shot` inside `area` is from `picture` stretched to the
// whole area: the mean difference per channel. The area's outermost pixels,
// where a framing outline may lie, are left out.
inline double pictureDistance(const Snapshot& shot, HBITMAP picture, RECT area) {
    const int left = area.left;
    const int top = area.top;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    BITMAPINFO format{};
    format.bmiHeader = {sizeof format.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HDC target = CreateCompatibleDC(nullptr);
    const HBITMAP stretched = CreateDIBSection(target, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previousTarget = SelectObject(target, stretched);
    const HDC source = CreateCompatibleDC(nullptr);
    const HGDIOBJ previousSource = SelectObject(source, picture);
    BITMAP size{};
    GetObjectW(picture, sizeof size, &size);
    SetStretchBltMode(target, HALFTONE);
    SetBrushOrgEx(target, 0, 0, nullptr);
    StretchBlt(target, 0, 0, width, height, source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    GdiFlush();
    const auto* expected = static_cast<const std::uint32_t*>(bits);
    // The outline of the rectangle framing the band lies over the picture's
    // edges; the inside is compared.
    double total = 0;
    int count = 0;
    for (int y = 1; y < height - 1 && top + y < shot.height(); ++y) {
        for (int x = 1; x < std::min(width, shot.width()) - 1; ++x) {
            const std::uint32_t pixel = expected[static_cast<std::size_t>(y) * width + x];
            const Colour seen = shot.at(left + x, top + y);
            total += std::abs(seen.red - static_cast<int>((pixel >> 16) & 0xFF)) +
                     std::abs(seen.green - static_cast<int>((pixel >> 8) & 0xFF)) +
                     std::abs(seen.blue - static_cast<int>(pixel & 0xFF));
            count += 3;
        }
    }
    SelectObject(source, previousSource);
    DeleteDC(source);
    SelectObject(target, previousTarget);
    DeleteObject(stretched);
    DeleteDC(target);
    return count ? total / count : 255;
}

} // namespace brivana::window::win32::testing_support
