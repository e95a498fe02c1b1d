// The floor for the Windows program's start-up time and memory: the least a
// Win32 program can do that does the work Brivana cannot avoid. The same
// manifest (common controls 6, dpi awareness), one fixed-size window of the
// program's client size at 96 dpi, centred, with one static text and two
// editable drop-down lists of the common controls, filled with the same 28
// ages and 12 months and showing their first entries; then the message loop.
// Nothing is done that the system does not need: no fonts of its own, no
// pictures, the lists filled while still hidden.
#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {

constexpr int kClientWidth = 268;
constexpr int kClientHeight = 326;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN;

constexpr const wchar_t* kMonths[] = {L"Gennaio",   L"Febbraio", L"Marzo",    L"Aprile",
                                      L"Maggio",    L"Giugno",   L"Luglio",   L"Agosto",
                                      L"Settembre", L"Ottobre",  L"Novembre", L"Dicembre"};

LRESULT CALLBACK floorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createList(HWND parent, HINSTANCE instance, int top, int width, int entries) {
    const HWND list = CreateWindowExW(0, WC_COMBOBOXW, L"", kListStyle, 176, top, width, 200,
                                      parent, nullptr, instance, nullptr);
    SendMessageW(list, CB_INITSTORAGE, entries, entries * 10 * sizeof(wchar_t));
    return list;
}

void add(HWND list, const wchar_t* entry) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = floorProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"BrivanaFloor";
    RegisterClassW(&windowClass);

    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Floor", kStyle,
                                        work.left + (work.right - work.left - width) / 2,
                                        work.top + (work.bottom - work.top - height) / 2, width,
                                        height, nullptr, nullptr, instance, nullptr);
    CreateWindowExW(0, WC_STATICW, L"Et\u00e0 del Concepimento", WS_CHILD | WS_VISIBLE, 16, 19, 129,
                    17, window, nullptr, instance, nullptr);
    const HWND ages = createList(window, instance, 16, 41, 28);
    for (int age = 18; age <= 45; ++age) {
        add(ages, std::to_wstring(age).c_str());
    }
    SendMessageW(ages, CB_SETCURSEL, 0, 0);
    const HWND months = createList(window, instance, 56, 73, 12);
    for (const wchar_t* month : kMonths) {
        add(months, month);
    }
    SendMessageW(months, CB_SETCURSEL, 0, 0);

    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
