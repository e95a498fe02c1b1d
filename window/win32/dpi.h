// The screen's dots per inch as the window sees them, and the system's sizes
// at a given dpi. Newer systems give every monitor a dpi of its own; their
// calls for it are looked up at run time, so that the program still loads
// on Windows 7, where the system's one dpi stands in for them.
#pragma once

#include "window/layout.h"

#include <windows.h>

namespace brivana::window::win32 {

// The per-monitor calls, each null where the system lacks it.
struct DpiFunctions {
    UINT(WINAPI* dpiForWindow)(HWND) = nullptr;                            // Windows 10 1607
    HRESULT(WINAPI* dpiForMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr; // 8.1, shcore
    int(WINAPI* systemMetricsForDpi)(int, UINT) = nullptr;                 // Windows 10 1607
    BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr; // 1607

    // Those this system has, looked up once.
    static const DpiFunctions& ofSystem();
};

// The screen's logical dpi (LOGPIXELSY), the one dpi of Windows 7.
int systemDpi();

// The dpi of the monitor the window lies on.
int windowDpi(HWND window, const DpiFunctions& functions = DpiFunctions::ofSystem());

// A GetSystemMetrics size at `dpi`. Without the per-dpi call the system's
// value is scaled from the system dpi, at which GetSystemMetrics answers.
int systemMetric(int index, int dpi, const DpiFunctions& functions = DpiFunctions::ofSystem());

// The window rectangle around a client area of `client` pixels at `dpi`,
// with the frame of `style` and `exStyle`, the client area's top-left at 0, 0.
RECT frameAround(SIZE client, DWORD style, DWORD exStyle, int dpi,
                 const DpiFunctions& functions = DpiFunctions::ofSystem());

// `pixels` drawn at 96 dpi, at `dpi`: the layout's factor, rounded.
int scaleFromDesign(int pixels, int dpi);

} // namespace brivana::window::win32
