#include "window/win32/dpi.h"

#include "window/win32/win32_support.h"

namespace brivana::window::win32 {

namespace {

// GetDpiForMonitor's kind of dpi: the one the user chose for the monitor.
constexpr int kEffectiveDpi = 0;

template <class Function> void lookUp(HMODULE module, const char* name, Function*& function) {
    function = systemFunction<Function>(module, name);
}

DpiFunctions lookUpFunctions() {
    DpiFunctions functions;
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    lookUp(user32, "GetDpiForWindow", functions.dpiForWindow);
    lookUp(user32, "GetSystemMetricsForDpi", functions.systemMetricsForDpi);
    lookUp(user32, "AdjustWindowRectExForDpi", functions.adjustWindowRectExForDpi);
    // Only needed where the window's own dpi cannot be asked for (8.1).
    if (!functions.dpiForWindow) {
        // From the system folder only: where a system lacks shcore
        // (Windows 7), a file of that name elsewhere must not be loaded.
        lookUp(loadSystemLibrary(L"shcore.dll"), "GetDpiForMonitor", functions.dpiForMonitor);
    }
    return functions;
}

} // namespace

const DpiFunctions& DpiFunctions::ofSystem() {
    static const DpiFunctions functions = lookUpFunctions();
    return functions;
}

int systemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

int windowDpi(HWND window, const DpiFunctions& functions) {
    if (functions.dpiForWindow) {
        if (const UINT dpi = functions.dpiForWindow(window)) {
            return static_cast<int>(dpi);
        }
    }
    if (functions.dpiForMonitor) {
        UINT x = 0;
        UINT y = 0;
        const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (SUCCEEDED(functions.dpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && y > 0) {
            return static_cast<int>(y);
        }
    }
    return systemDpi();
}

int systemMetric(int index, int dpi, const DpiFunctions& functions) {
    if (functions.systemMetricsForDpi) {
        return functions.systemMetricsForDpi(index, static_cast<UINT>(dpi));
    }
    return MulDiv(GetSystemMetrics(index), dpi, systemDpi());
}

RECT frameAround(SIZE client, DWORD style, DWORD exStyle, int dpi, const DpiFunctions& functions) {
    RECT frame{0, 0, client.cx, client.cy};
    if (!functions.adjustWindowRectExForDpi ||
        !functions.adjustWindowRectExForDpi(&frame, style, FALSE, exStyle,
                                            static_cast<UINT>(dpi))) {
        frame = {0, 0, client.cx, client.cy};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return frame;
}

int scaleFromDesign(int pixels, int dpi) {
    return MulDiv(pixels, dpi, kDesignDpi);
}

} // namespace brivana::window::win32
