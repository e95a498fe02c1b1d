// The toolkit port on the Win32 API: the window is a window of the system's
// own, the lists are combo boxes, the panel a child window and Command1 a
// hidden button. Labels, rectangles and picture areas are not windows: the
// form (and the panel, for its children) paints them from the layout table
// and routes the mouse to them through the layout's mouse targets.
#pragma once

#include "window/main_window.h"
#include "window/win32/accessibility.h"
#include "window/win32/win32_support.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivana::window::win32 {

// A bitmap from the resource section, with its id; deleted with its object.
class Win32Picture final : public Picture {
public:
    Win32Picture(HBITMAP bitmap, std::uint16_t id) : bitmap_(bitmap), id_(id) {}
    HBITMAP bitmap() const { return bitmap_.get(); }
    std::uint16_t id() const { return id_; }

private:
    GdiObject<HBITMAP> bitmap_;
    std::uint16_t id_;
};

// A cursor from the resource section; destroyed with its object.
class Win32Cursor final : public Cursor {
public:
    explicit Win32Cursor(HCURSOR cursor) : cursor_(cursor) {}
    ~Win32Cursor() override { DestroyCursor(cursor_); }
    Win32Cursor(const Win32Cursor&) = delete;
    Win32Cursor& operator=(const Win32Cursor&) = delete;
    HCURSOR cursor() const { return cursor_; }

private:
    HCURSOR cursor_;
};

class Win32Toolkit final : public ToolkitPort, private AccessibleWindow {
public:
    // Creates the window and its elements, hidden, from the layout table;
    // `module` holds the resources.
    explicit Win32Toolkit(HINSTANCE module);
    ~Win32Toolkit() override;
    Win32Toolkit(const Win32Toolkit&) = delete;
    Win32Toolkit& operator=(const Win32Toolkit&) = delete;

    // Delivers the load notification to `events`, then shows the window with
    // the focus in the first list; from then on `events` receives the clicks
    // and mouse movements.
    void start(ToolkitEvents& events);

    // Runs the message loop until the window is closed; the exit status.
    int run();

    // The window and its element windows (lists, panel, button), for tests.
    HWND window() const { return form_; }
    HWND elementWindow(ElementId id) const override;
    double dpi() const override { return dpi_; }
    const Accessibility& accessibility() const { return accessibility_; }

    void makeTopmost() override;
    void appendListEntry(ElementId list, std::string_view text) override;
    void setListIndex(ElementId list, core::SelectionIndex index) override;
    core::SelectionIndex listIndex(ElementId list) const override;
    void setLabelText(ElementId label, std::string_view text) override;
    void setPanelVisible(ElementId panel, bool visible) override;
    void showPicture(ElementId area, std::unique_ptr<Picture> picture) override;
    void clearPicture(ElementId area) override;
    MessageBoxAnswer showMessageBox(std::string_view text, std::string_view title) override;
    void setCustomCursor(std::unique_ptr<Cursor> cursor) override;
    void resetCursor() override;
    std::unique_ptr<Picture> loadBitmap(std::uint16_t id) override;
    std::unique_ptr<Cursor> loadCursor(std::uint16_t id) override;

private:
    static LRESULT CALLBACK formProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK panelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleFormMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handlePanelMessage(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);

    void decodeBackground();
    void createFonts();
    void loadProgramIcons();
    void registerClasses();
    void createForm();
    void createElementWindows();
    HWND createElementWindow(const ElementSpec& spec, HWND parent);
    void fitListHeight(HWND list, int height);

    HFONT font(std::optional<FontSpec> spec) const;
    RECT pixelRect(const ElementSpec& spec) const;
    void invalidateElement(ElementId id);

    void paintFor(HWND window, UINT message, WPARAM wParam,
                  const std::function<void(HDC, const RECT&)>& paint);
    void paintBuffered(HWND window, const std::function<void(HDC, const RECT&)>& paint);
    void paintForm(HDC dc, const RECT& client) const;
    void paintPanel(HDC dc, const RECT& client, const ElementSpec& panel) const;
    void paintElements(HDC dc, std::optional<ElementId> parent) const;
    void paintLabel(HDC dc, const ElementSpec& spec) const;
    void paintRectangle(HDC dc, const ElementSpec& spec) const;
    void paintPicture(HDC dc, const ElementSpec& spec) const;

    void mouseMoved(WPARAM keys, int x, int y);
    void mousePressed(int x, int y);
    void mouseReleased(int x, int y);
    MouseMove describeMove(ElementId target, WPARAM keys, int x, int y) const;
    bool pointerOverSurface() const;
    void showCurrentCursor() const;

    void pressedByAssistiveTechnology(WPARAM element);
    std::wstring labelText(ElementId label) const override;
    std::wstring pictureName(ElementId area) const override;

    HINSTANCE module_;
    double dpi_;
    HWND form_ = nullptr;
    std::map<ElementId, HWND> windows_;
    HWND focusBeforeDeactivation_ = nullptr;

    struct LoadedFont {
        FontSpec spec;
        GdiObject<HFONT> font;
    };
    std::vector<LoadedFont> fonts_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    GdiObject<HBITMAP> background_;

    std::map<ElementId, std::wstring> labelTexts_;
    std::map<ElementId, std::unique_ptr<Picture>> pictures_;
    std::unique_ptr<Cursor> customCursor_;

    std::optional<ElementId> pressedOn_;
    std::optional<POINT> lastMovePosition_;
    bool tearingDown_ = false;
    ToolkitEvents* events_ = nullptr;
    // Answers assistive technology; ends COM, when it began it, once the
    // destructor has destroyed the window.
    Accessibility accessibility_{*this};
};

} // namespace brivana::window::win32
