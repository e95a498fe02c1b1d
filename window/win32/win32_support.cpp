/*
 * Converts text between UTF-8 and UTF-16, loads a DLL by its full path in the system folder,
 * narrows the DLL search through a function looked up at run time, and builds a memory device
 * context with a 32-bit bitmap selected into it. The canvas keeps the original object of its
 * context and puts it back before deleting the context; the bitmap it owns is deleted afterwards,
 * when its owning field is destroyed.
 */
#include "window/win32/win32_support.h"

namespace brivana::window::win32 {

std::wstring toWide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // The first call, with no buffer, returns only the length needed; the second fills a string of
    // exactly that length.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

HMODULE loadSystemLibrary(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A result of MAX_PATH or more is the size the folder name would need, so the buffer holds no
    // complete path.
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    const std::wstring path = std::wstring(folder, length) + L'\\' + name;
    return LoadLibraryW(path.c_str());
}

bool limitDllSearchToSystemFolder() {
    const auto setDefaultDllDirectories = systemFunction<BOOL WINAPI(DWORD)>(
        GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    // Null when kernel32 lacks the export; false is then returned without any call.
    return setDefaultDllDirectories && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

namespace {

// A 32-bit top-down device-independent bitmap: the system draws into it
// itself, with the same text rendering whatever the display.
HBITMAP createCanvasBitmap(HDC reference, int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    return CreateDIBSection(reference, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
}

} // namespace

MemoryCanvas::MemoryCanvas(HDC reference, int width, int height)
    : bitmap_(createCanvasBitmap(reference, width, height)) {
    // With no bitmap no context is made, so the canvas tests false.
    if (!bitmap_) {
        return;
    }
    dc_ = CreateCompatibleDC(reference);
    if (dc_) {
        // The displaced object is restored in the destructor, so the bitmap is no longer selected
        // when it is deleted.
        previous_ = SelectObject(dc_, bitmap_.get());
    }
}

MemoryCanvas::~MemoryCanvas() {
    if (dc_) {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
}

} // namespace brivana::window::win32
