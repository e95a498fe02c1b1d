// What screen readers and speech control find in the window, through
// Microsoft Active Accessibility (which UI Automation reads too).
//
// The form and the panel answer for the elements they paint (labels, the
// confirm control, picture areas) as simple children in reading order, with
// the element windows (the lists, the panel) among them as objects of their
// own; the lists answer with the system's object for a combo box, named by
// their labels. Names, roles and reading order follow from the layout table
// and the element kinds.
//
// The accessibility runtime (oleacc) and COM are loaded and initialised on
// the first request from assistive technology, not at start-up, and kept
// until the window is gone: most runs never need them.
#pragma once

#include "window/layout.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivana::window::win32 {

// Posted to the form when assistive technology presses an element (wParam
// the ElementId): the press returns at once, and the form runs the click when
// its message loop comes to it, one action at a time as ever.
inline constexpr UINT kAccessiblePressMessage = WM_APP + 1;

// What the accessible objects read from the window at each call.
class AccessibleWindow {
public:
    virtual ~AccessibleWindow() = default;

    // The form for Form1; the window of a list, the panel or the button.
    virtual HWND elementWindow(ElementId id) const = 0;
    virtual std::wstring labelText(ElementId label) const = 0;
    // The name of the picture an area shows; empty while it shows none.
    virtual std::wstring pictureName(ElementId area) const = 0;
    virtual int dpi() const = 0;
};

// How an element appears to assistive technology.
enum class AccessibleKind {
    Left,       // not exposed: rectangles, and the button that is never shown
    StaticText, // a label
    PushButton, // the confirm control
    Graphic,    // a picture area: visible only while it shows a picture
    Window,     // a list or the panel: an object of its own
};

AccessibleKind accessibleKind(const ElementSpec& spec);

// The elements a surface (the form, or a panel) exposes as its children, in
// reading order: keyboard order where an element has a tab index, then the
// others from top to bottom. Child ids count from 1 in this order.
std::vector<ElementId> accessibleChildren(ElementId surface);

// The surface whose object answers for an element: its panel, or the form.
ElementId accessibleSurface(ElementId element);

// The element's child id on its surface; 0 (the surface itself) when it is
// not exposed.
LONG accessibleChildId(ElementId element);

// Answers the accessibility requests of the form, the panel and the lists,
// and tells assistive technology what changes.
class Accessibility {
public:
    explicit Accessibility(const AccessibleWindow& window);
    ~Accessibility();
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // WM_GETOBJECT sent to the window of `surface` (the form, a panel): the
    // surface's own object for OBJID_CLIENT; 0, the system's answer, for any
    // other object or when the runtime is missing.
    LRESULT answerSurface(ElementId surface, WPARAM wParam, LPARAM lParam);

    // The list and its text field answer WM_GETOBJECT with the system's
    // object, named by the list's label; the list also as a combo box with
    // its text as value.
    void attachList(ElementId list);

    // Change notifications.
    void pictureChanged(ElementId area, bool shownBefore, bool shownAfter) const;
    void textChanged(ElementId label) const;
    void panelVisibilityChanged(ElementId panel, bool visible) const;

    // Whether the first request has initialised COM on this thread, for tests.
    bool comInitialised() const { return com_ == ComState::Initialised; }

private:
    enum class ComState { NotYet, Initialised, Borrowed, Failed };

    static LRESULT CALLBACK listProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR data);
    LRESULT answerList(HWND window, ElementId list, WPARAM wParam, LPARAM lParam);
    bool ready();

    const AccessibleWindow& window_;
    // Shared with every object handed out; emptied when the window goes, so
    // that an object a client still holds answers no more.
    std::shared_ptr<const AccessibleWindow*> connection_;
    ComState com_ = ComState::NotYet;
};

} // namespace brivana::window::win32
