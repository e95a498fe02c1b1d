// What the Win32 backend's tests share: reading back what a window paints,
// colours, texts and the message queue; recording what the window tells the
// actions; counting the GDI and USER objects the process holds, to see
// whether repeated work leaves any behind; making a step of the window's
// creation fail.
#pragma once

#include "window/win32/win32_toolkit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A window's client area as it paints itself (WM_PRINTCLIENT), or as its
// last WM_PAINT left it on the screen, read back.
class Snapshot {
public:
    enum class Source { PrintClient, Screen };

    explicit Snapshot(HWND window, Source source = Source::PrintClient) {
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
        if (source == Source::PrintClient) {
            SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        } else {
            const HDC screen = GetDC(window);
            BitBlt(dc, 0, 0, width_, height_, screen, 0, 0, SRCCOPY);
            ReleaseDC(window, screen);
        }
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

// Forwards every notification to the actions and keeps a record of it.
class RecordingEvents final : public ToolkitEvents {
public:
    explicit RecordingEvents(ToolkitEvents& actions) : actions_(actions) {}

    void load() override { actions_.load(); }
    void click(ElementId element) override {
        clicks.push_back(element);
        actions_.click(element);
    }
    void mouseMove(ElementId element, const MouseMove& move) override {
        moves.push_back({element, move});
        actions_.mouseMove(element, move);
    }

    struct Move {
        ElementId element;
        MouseMove move;
    };
    std::vector<ElementId> clicks;
    std::vector<Move> moves;

private:
    ToolkitEvents& actions_;
};

// A length in twips as pixels at `dpi`, rounded to the nearest.
inline int pixelsAt(int twips, int dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

// A child window's rectangle in its form's client coordinates.
inline RECT placeInClient(HWND window, HWND form) {
    RECT place{};
    GetWindowRect(window, &place);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&place), 2);
    return place;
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

inline BOOL CALLBACK countWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

inline BOOL CALLBACK countWindowAndChildren(HWND window, LPARAM count) {
    countWindow(window, count);
    EnumChildWindows(window, countWindow, count);
    return TRUE;
}

// The windows of this thread, child windows included.
inline int threadWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countWindowAndChildren,
                      reinterpret_cast<LPARAM>(&count));
    return count;
}

// How many GDI or USER objects the process holds. Wine does not count them
// (GetGuiResources gives 0), but it takes a handle's low word alone as the
// slot of its table, whatever object lives there now; so there the GDI
// objects, icons and cursors are found by trying the slots one by one, and
// the windows by enumerating them.
inline int objectsInUse(DWORD kind) {
    if (const DWORD counted = GetGuiResources(GetCurrentProcess(), kind)) {
        return static_cast<int>(counted);
    }
    int count = kind == GR_USEROBJECTS ? threadWindows() : 0;
    for (UINT_PTR slot = 1; slot <= 0xFFFF; ++slot) {
        const auto handle = reinterpret_cast<HANDLE>(slot);
        if (kind == GR_GDIOBJECTS) {
            count += GetObjectType(handle) != 0 ? 1 : 0;
            continue;
        }
        ICONINFO icon{};
        if (GetIconInfo(static_cast<HICON>(handle), &icon)) {
            DeleteObject(icon.hbmMask);
            DeleteObject(icon.hbmColor);
            ++count;
        }
    }
    return count;
}

struct ObjectCounts {
    int gdi = 0;
    int user = 0;
};

// Runs `cycle` `cycles` times and returns the highest counts read over the
// last `sampled` of them. A reading rises and falls a little from one cycle
// to the next with what the system keeps cached, so the highest reading over
// several cycles is compared, not a single one.
template <class Cycle> ObjectCounts highestCountsOver(int cycles, int sampled, const Cycle& cycle) {
    ObjectCounts highest;
    for (int i = 0; i < cycles; ++i) {
        cycle();
        if (i >= cycles - sampled) {
            highest.gdi = std::max(highest.gdi, objectsInUse(GR_GDIOBJECTS));
            highest.user = std::max(highest.user, objectsInUse(GR_USEROBJECTS));
        }
    }
    return highest;
}

// Whether `cycles` more runs of `cycle` left the counts where a first run of
// them brought them (the caches fill in the first rounds): objects left
// behind in every cycle push them on by at least `cycles`.
template <class Cycle>
::testing::AssertionResult leavesNoObjectsBehind(int cycles, const Cycle& cycle) {
    constexpr int kSampled = 6;
    const ObjectCounts before = highestCountsOver(20, kSampled, cycle);
    const ObjectCounts after = highestCountsOver(cycles, kSampled, cycle);
    if (std::abs(after.gdi - before.gdi) < cycles / 2 &&
        std::abs(after.user - before.user) < cycles / 2) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "GDI objects " << before.gdi << " -> " << after.gdi << ", USER objects "
           << before.user << " -> " << after.user << " over " << cycles << " cycles";
}

// Makes `step` fail in every toolkit while it lives.
class FailingStep {
public:
    explicit FailingStep(CreationStep step) { Win32Toolkit::failStepForTests(step); }
    ~FailingStep() { Win32Toolkit::failStepForTests(std::nullopt); }
    FailingStep(const FailingStep&) = delete;
    FailingStep& operator=(const FailingStep&) = delete;
};

} // namespace brivana::window::win32::testing_support
