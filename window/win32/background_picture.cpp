#include "window/win32/background_picture.h"

#include "resources/resources.h"
#include "window/layout.h"
#include "window/win32/dpi.h"

#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <cstring>

namespace brivana::window::win32 {

namespace {

// A COM interface pointer released when it goes out of scope.
template <class Interface> class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer() {
        if (pointer_) {
            pointer_->Release();
        }
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    Interface** put() { return &pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

// The resource's bytes in a stream of their own: the picture loader reads
// from a stream, and resource memory cannot back one.
bool openResourceStream(HINSTANCE module, WORD id, ComPointer<IStream>& stream, DWORD& size) {
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    if (!found) {
        return false;
    }
    size = SizeofResource(module, found);
    const void* bytes = LockResource(LoadResource(module, found));
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!bytes || !copy) {
        if (copy) {
            GlobalFree(copy);
        }
        return false;
    }
    std::memcpy(GlobalLock(copy), bytes, size);
    GlobalUnlock(copy);
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, stream.put()))) {
        GlobalFree(copy);
        return false;
    }
    return true;
}

// The top-left part of `source`, at most `visible`, copied pixel for pixel.
GdiObject<HBITMAP> copyVisiblePart(HBITMAP source, SIZE visible) {
    BITMAP info{};
    if (!GetObjectW(source, sizeof info, &info)) {
        return nullptr;
    }
    const int width = std::min<int>(info.bmWidth, visible.cx);
    const int height = std::min<int>(info.bmHeight, visible.cy);
    const HDC screen = GetDC(nullptr);
    GdiObject<HBITMAP> copy(CreateCompatibleBitmap(screen, width, height));
    const HDC from = CreateCompatibleDC(screen);
    const HDC to = CreateCompatibleDC(screen);
    {
        const Selection fromSelection(from, source);
        const Selection toSelection(to, copy.get());
        BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY);
    }
    DeleteDC(to);
    DeleteDC(from);
    ReleaseDC(nullptr, screen);
    return copy;
}

} // namespace

GdiObject<HBITMAP> decodeBackgroundPicture(HINSTANCE module, WORD id, SIZE visible) {
    ComPointer<IStream> stream;
    DWORD size = 0;
    if (!openResourceStream(module, id, stream, size)) {
        return nullptr;
    }
    ComPointer<IPicture> picture;
    if (FAILED(OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(picture.put())))) {
        return nullptr;
    }
    OLE_HANDLE handle = 0;
    SHORT type = PICTYPE_NONE;
    if (FAILED(picture->get_Type(&type)) || type != PICTYPE_BITMAP ||
        FAILED(picture->get_Handle(&handle))) {
        return nullptr;
    }
    // The picture object owns its bitmap and deletes it on release.
    return copyVisiblePart(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), visible);
}

GdiObject<HBITMAP> loadVisibleBackground(HINSTANCE module) {
    const SIZE visible{twipsToPixels(kForm.clientWidth, kDesignDpi),
                       twipsToPixels(kForm.clientHeight, kDesignDpi)};
    // The picture loader is a COM object; the apartment is needed only while
    // it decodes.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    GdiObject<HBITMAP> picture =
        decodeBackgroundPicture(module, resources::kBackgroundPictureId, visible);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return picture;
}

} // namespace brivana::window::win32
