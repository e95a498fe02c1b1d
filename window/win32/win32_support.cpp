#include "window/win32/win32_support.h"

namespace brivana::window::win32 {

std::wstring toWide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

MemoryCanvas::MemoryCanvas(HDC reference, int width, int height)
    : dc_(CreateCompatibleDC(reference)), bitmap_(CreateCompatibleBitmap(reference, width, height)),
      previous_(SelectObject(dc_, bitmap_.get())) {}

MemoryCanvas::~MemoryCanvas() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
}

} // namespace brivana::window::win32
