// Small helpers for the Win32 backend: UTF-8 to UTF-16 text, owning handles
// for GDI objects, and a memory device context to paint into.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace brivana::window::win32 {

// The shared code's UTF-8 text as the UTF-16 the system's calls take.
std::wstring toWide(std::string_view text);

// The system's UTF-16 text as the UTF-8 the shared code takes.
std::string toUtf8(std::wstring_view text);

// A function of the system DLL `module` (null: none), looked up at run time;
// null where this Windows lacks it. For calls newer than Windows 7, which the
// import table must not name: the program would not load there at all.
template <class Function> Function* systemFunction(HMODULE module, const char* name) {
    return module
               ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

// A system library loaded from the system folder by its full path, never a
// file of that name found elsewhere on the search path (beside a downloaded
// program); null where this Windows lacks it.
HMODULE loadSystemLibrary(const wchar_t* name);

// From now on a DLL loaded by name (by the program or by the system on its
// behalf) comes only from the system folder, never from the program's folder
// or the current one, where a downloaded file may lie beside it. Windows 7
// has the call only with an update; without it nothing changes. True when
// the search was limited.
bool limitDllSearchToSystemFolder();

struct GdiObjectDeleter {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};

// An owned GDI object (font, bitmap, brush), deleted with DeleteObject.
template <class Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;

// Selects an object into a device context and puts the previous one back.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(dc_, previous_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A memory device context compatible with `reference`, with a 32-bit
// device-independent bitmap of the given size selected into it; false when
// the system could not make either.
class MemoryCanvas {
public:
    MemoryCanvas(HDC reference, int width, int height);
    ~MemoryCanvas();
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    explicit operator bool() const { return dc_ != nullptr; }
    HDC dc() const { return dc_; }

private:
    HDC dc_ = nullptr;
    GdiObject<HBITMAP> bitmap_;
    HGDIOBJ previous_ = nullptr;
};

} // namespace brivana::window::win32
