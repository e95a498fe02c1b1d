// What screen readers and speech control find in the window, through
// Microsoft Active Accessibility (which UI Automation reads too).
//
// The form and the panel answer for the elements they paint (labels, the
// confirm control, picture areas) as simple children in reading order, with
// the element windows (the lists, the panel) among them as objects of their
// own; the lists answer with the system's object for a combo box, named by
// their labels. Which elements are exposed, their reading order, roles and
// names are the shared accessibility facts (window/accessibility.h), mapped
// here to Active Accessibility's roles and child ids.
//
// A result is announced the moment it appears: an alert object the form
// answers for, raised with EVENT_SYSTEM_ALERT, which Windows screen readers
// speak while the focus stays in the list, and a UI Automation notification
// where the system has one.
//
// The accessibility runtime (oleacc) and COM are loaded and initialised on
// the first request from assistive technology, not at start-up, and kept
// until the window is gone: most runs never need them.
#pragma once

#include "window/accessibility.h"
#include "window/layout.h"

#include <windows.h>

#include <oleauto.h>
#include <uiautomationcore.h>

#include <memory>
#include <optional>
#include <string>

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

// The element's child id on its surface (its place in the shared reading
// order, counted from 1); 0 (the surface itself) when it is not exposed.
LONG accessibleChildId(ElementId element);

// The form's object id for the announcement of a result, which the form
// answers in WM_GETOBJECT once a result has been announced: an object of
// role ROLE_SYSTEM_ALERT named by the announced words. Object ids the
// system does not define itself are positive.
inline constexpr LONG kAnnouncementObjectId = 1;

// UI Automation's notification kinds and processing, numbered as the system
// numbers them (Windows 10 1709 and later; mingw-w64's headers lack them).
enum class UiaNotificationKind : int {
    ItemAdded = 0,
    ItemRemoved = 1,
    ActionCompleted = 2,
    ActionAborted = 3,
    Other = 4
};
enum class UiaNotificationProcessing : int {
    ImportantAll = 0,
    ImportantMostRecent = 1,
    All = 2,
    MostRecent = 3,
    CurrentThenMostRecent = 4
};

// The UI Automation calls a notification needs, each null where the system
// lacks it. They are looked up at run time from the system folder: Windows 7
// has no UiaRaiseNotificationEvent, and the program must still load there.
struct UiaFunctions {
    BOOL(WINAPI* clientsAreListening)() = nullptr;
    HRESULT(WINAPI* hostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* raiseNotificationEvent)
    (IRawElementProviderSimple*, UiaNotificationKind, UiaNotificationProcessing, BSTR,
     BSTR) = nullptr;

    // Those this system has, looked up once, on the first announcement.
    static const UiaFunctions& ofSystem();
};

// How a result is announced through UI Automation: the action the user
// asked for has completed, and of several quick results only the latest
// matters, but it must not be dropped.
inline constexpr UiaNotificationKind kAnnouncementKind = UiaNotificationKind::ActionCompleted;
inline constexpr UiaNotificationProcessing kAnnouncementProcessing =
    UiaNotificationProcessing::ImportantMostRecent;
inline constexpr wchar_t kAnnouncementActivity[] = L"BrivanaResult";

// Answers the accessibility requests of the form, the panel and the lists,
// and tells assistive technology what changes.
class Accessibility {
public:
    explicit Accessibility(const AccessibleWindow& window);
    ~Accessibility();
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // WM_GETOBJECT sent to the window of `surface` (the form, a panel): the
    // surface's own object for OBJID_CLIENT, and the form's announcement
    // object for kAnnouncementObjectId once a result has been announced; 0,
    // the system's answer, for any other object or when the runtime is
    // missing.
    LRESULT answerSurface(ElementId surface, WPARAM wParam, LPARAM lParam);

    // The list and its text field answer WM_GETOBJECT with the system's
    // object, named by the list's label; the list also as a combo box with
    // its text as value.
    void attachList(ElementId list);

    // Change notifications.
    void pictureChanged(ElementId area, bool shownBefore, bool shownAfter) const;
    // Tells screen readers `words` while the focus stays where it is: an
    // alert (EVENT_SYSTEM_ALERT) and a live-region change of the announcement
    // object, and where the system has it (and assistive technology has
    // asked for the window) a UI Automation notification.
    void announce(const std::wstring& words);
    void textChanged(ElementId label) const;
    void panelVisibilityChanged(ElementId panel, bool visible) const;

    // Whether the first request has initialised COM on this thread, for tests.
    bool comInitialised() const { return com_ == ComState::Initialised; }

    // For tests: the UI Automation calls used from now on in every window
    // instead of the system's; null puts the system's back.
    static void useUiaFunctionsForTests(const UiaFunctions* functions);

private:
    enum class ComState { NotYet, Initialised, Borrowed, Failed };

    static LRESULT CALLBACK listProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR data);
    LRESULT answerList(HWND window, ElementId list, WPARAM wParam, LPARAM lParam);
    LRESULT answerAnnouncement(WPARAM wParam);
    void notifyUiAutomation(const std::wstring& words) const;
    static const UiaFunctions& uiaFunctions();
    bool ready();

    const AccessibleWindow& window_;
    // Shared with every object handed out; emptied when the window goes, so
    // that an object a client still holds answers no more.
    std::shared_ptr<const AccessibleWindow*> connection_;
    ComState com_ = ComState::NotYet;
    // The words of the last announcement: the announcement object's name.
    std::wstring announced_;
};

} // namespace brivana::window::win32
