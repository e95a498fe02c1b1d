// The toolkit port on the Win32 API: the window is a window of the system's
// own, the lists are combo boxes, the panel a child window and Command1 a
// hidden button. Labels, rectangles and picture areas are not windows: the
// form (and the panel, for its children) paints them from the layout table
// and routes the mouse to them through the layout's mouse targets.
#pragma once

#include "window/main_window.h"
#include "window/win32/accessibility.h"
#include "window/win32/background.h"
#include "window/win32/colour_scheme.h"
#include "window/win32/dpi.h"
#include "window/win32/win32_support.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// A cursor from the resource section, with the id it was loaded by (to load
// it again at another size); destroyed with its object.
class Win32Cursor final : public Cursor {
public:
    Win32Cursor(HCURSOR cursor, std::uint16_t id) : cursor_(cursor), id_(id) {}
    ~Win32Cursor() override { DestroyCursor(cursor_); }
    Win32Cursor(const Win32Cursor&) = delete;
    Win32Cursor& operator=(const Win32Cursor&) = delete;
    HCURSOR cursor() const { return cursor_; }
    std::uint16_t id() const { return id_; }

private:
    HCURSOR cursor_;
    std::uint16_t id_;
};

// The steps that make the window, in the order they run, and the memory
// bitmap every paint is drawn into. Without one of the first four there is no
// window; without the paint buffer the window paints straight onto the screen.
enum class CreationStep { Fonts, WindowClasses, Form, ElementWindows, PaintBuffer };

class Win32Toolkit final : public ToolkitPort, private AccessibleWindow {
public:
    // Whether the form is drawn in the layout's colours or the system's.
    using ColourModeQuery = ColourMode (*)();

    // Creates the window and its elements, hidden, from the layout table;
    // `module` holds the resources. `colourMode` is asked at the start and
    // again whenever the system's settings or colours change; `dpiFunctions`
    // tell the dpi of the monitor the window opens on. When a step fails,
    // whatever the earlier steps made is released again and
    // creationFailure() says what failed.
    explicit Win32Toolkit(HINSTANCE module, ColourModeQuery colourMode = systemColourMode,
                          const DpiFunctions& dpiFunctions = DpiFunctions::ofSystem());
    ~Win32Toolkit() override;
    Win32Toolkit(const Win32Toolkit&) = delete;
    Win32Toolkit& operator=(const Win32Toolkit&) = delete;

    // The message for the user when the window could not be made, in
    // Italian; empty when it was made.
    std::wstring_view creationFailure() const { return creationFailure_; }

    // For tests: from now on the system call that makes `step`'s objects
    // fails in every toolkit, as if the system had refused it, until this is
    // called again with std::nullopt.
    static void failStepForTests(std::optional<CreationStep> step);

    // Delivers the load notification to `events`, then shows the window with
    // the focus in the first list; from then on `events` receives the clicks
    // and mouse movements.
    void start(ToolkitEvents& events);

    // Runs the message loop until the window is closed; the exit status.
    int run();

    // The window and its element windows (lists, panel, button), for tests.
    HWND window() const { return form_; }
    HWND elementWindow(ElementId id) const override;
    int dpi() const override { return dpi_; }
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

    void setStartingTexts();
    void loadProgramIcons();
    bool createFonts();
    bool registerClasses();
    bool createForm();
    bool createElementWindows();
    void release();
    HWND createElementWindow(const ElementSpec& spec, HWND parent);
    void placeElementWindow(HWND window, const ElementSpec& spec);
    void fitListHeight(HWND list, int height);

    void followMonitorDpi(const DpiFunctions& functions);
    void applyDpi(int dpi, const RECT* suggested);
    void fitClientSize();
    void updateColourMode(bool repaint);
    void forwardToElementWindows(UINT message, WPARAM wParam, LPARAM lParam);

    HFONT font(std::optional<FontSpec> spec) const;
    RECT pixelRect(const ElementSpec& spec) const;
    const ElementSpec* elementOfWindow(HWND window) const;
    SIZE clientSize() const;
    std::optional<COLORREF> colour(ElementId element, DrawnPart part) const;
    void invalidateElement(ElementId id);

    void paintFor(HWND window, UINT message, WPARAM wParam,
                  const std::function<void(HDC, const RECT&)>& paint);
    void paintBuffered(HWND window, const std::function<void(HDC, const RECT&)>& paint);
    bool paintThroughBuffer(HDC dc, const RECT& client, const RECT& part,
                            const std::function<void(HDC, const RECT&)>& paint);
    void paintForm(HDC dc, const RECT& client) const;
    void paintPanel(HDC dc, const RECT& client, const ElementSpec& panel) const;
    void paintElements(HDC dc, std::optional<ElementId> parent) const;
    void paintLabel(HDC dc, const ElementSpec& spec) const;
    void paintRectangle(HDC dc, const ElementSpec& spec) const;
    int outlineWidth() const;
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
    // The window's dpi; it changes when the window moves to a monitor of
    // another scale, and every pixel size is computed from it when needed.
    int dpi_;
    ColourModeQuery colourModeQuery_;
    ColourMode colourMode_;
    HWND form_ = nullptr;
    std::map<ElementId, HWND> windows_;
    HWND focusBeforeDeactivation_ = nullptr;

    struct LoadedFont {
        FontSpec spec;
        GdiObject<HFONT> font;
    };
    std::vector<LoadedFont> fonts_;
    static std::vector<LoadedFont> makeFonts(int dpi);
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    Background background_;

    std::map<ElementId, std::wstring> labelTexts_;
    std::map<ElementId, std::unique_ptr<Picture>> pictures_;
    std::unique_ptr<Cursor> customCursor_;

    std::optional<ElementId> pressedOn_;
    std::optional<POINT> lastMovePosition_;
    bool tearingDown_ = false;
    ToolkitEvents* events_ = nullptr;
    std::wstring_view creationFailure_;
    // Answers assistive technology; ends COM, when it began it, once the
    // destructor has destroyed the window.
    Accessibility accessibility_{*this};
};

// Tells the user, in a message box of its own, that the program cannot start
// and why (a toolkit's creationFailure()).
void showStartFailure(std::wstring_view message);

} // namespace brivana::window::win32
