// The window as assistive technology reads it through Active Accessibility,
// in-process: the objects the form, the panel and the lists answer with,
// their children in reading order, names, roles, states, locations, hit
// tests and navigation, the press of "CONFERMA" posted to the form, the
// change notifications, the result announced as an alert and through a
// UI Automation notification (with a stand-in for the system's call, which
// Wine lacks), and objects outliving the window. Expected texts, places and
// order are the window design's own, written out here.
#include "window/win32/tests/win32_test_support.h"
#include "window/win32/win32_toolkit.h"

#include <gtest/gtest.h>

#include <oleacc.h>
#include <uiautomationcore.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace brivana::window::win32 {
namespace {

using testing_support::pixelsAt;
using testing_support::pumpMessages;
using testing_support::RecordingEvents;

// ---- Helpers --------------------------------------------------------------------

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
using Accessible = std::unique_ptr<IAccessible, Releaser>;

Accessible objectOf(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object)))) {
        return nullptr;
    }
    return Accessible(object);
}

VARIANT child(LONG id) {
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I4;
    variant.lVal = id;
    return variant;
}

std::wstring taken(BSTR text) {
    std::wstring copy = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return copy;
}

std::wstring nameOf(IAccessible& object, LONG id = CHILDID_SELF) {
    BSTR name = nullptr;
    object.get_accName(child(id), &name);
    return taken(name);
}

std::wstring valueOf(IAccessible& object, LONG id = CHILDID_SELF) {
    BSTR value = nullptr;
    object.get_accValue(child(id), &value);
    return taken(value);
}

LONG integerOf(IAccessible& object, LONG id,
               HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*)) {
    VARIANT value;
    VariantInit(&value);
    const HRESULT result = (object.*get)(child(id), &value);
    const LONG answer = SUCCEEDED(result) && value.vt == VT_I4 ? value.lVal : -1;
    VariantClear(&value);
    return answer;
}

LONG roleOf(IAccessible& object, LONG id = CHILDID_SELF) {
    return integerOf(object, id, &IAccessible::get_accRole);
}

LONG stateOf(IAccessible& object, LONG id = CHILDID_SELF) {
    return integerOf(object, id, &IAccessible::get_accState);
}

RECT locationOf(IAccessible& object, LONG id) {
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    object.accLocation(&left, &top, &width, &height, child(id));
    return {left, top, left + width, top + height};
}

// The child an object's own child id or a returned VARIANT names: its id, or
// its object.
struct Found {
    LONG id = -1; // CHILDID_SELF or a simple child; -1 for an object or nothing
    Accessible object;
};

Found taken(VARIANT& variant) {
    Found found;
    if (variant.vt == VT_I4) {
        found.id = variant.lVal;
    } else if (variant.vt == VT_DISPATCH && variant.pdispVal) {
        IAccessible* object = nullptr;
        if (SUCCEEDED(variant.pdispVal->QueryInterface(IID_IAccessible,
                                                       reinterpret_cast<void**>(&object)))) {
            found.object.reset(object);
        }
    }
    VariantClear(&variant);
    return found;
}

Found childObjectOf(IAccessible& object, LONG id) {
    IDispatch* dispatch = nullptr;
    Found found;
    if (object.get_accChild(child(id), &dispatch) == S_OK && dispatch) {
        VARIANT variant;
        VariantInit(&variant);
        variant.vt = VT_DISPATCH;
        variant.pdispVal = dispatch;
        return taken(variant);
    }
    found.id = id;
    return found;
}

// The events the program raises for its own windows, as a screen reader's
// hook receives them.
class EventRecorder {
public:
    struct Event {
        DWORD event;
        HWND window;
        LONG object;
        LONG child;
        friend bool operator==(const Event&, const Event&) = default;
        friend void PrintTo(const Event& seen, std::ostream* out) {
            const char* name = seen.event == EVENT_OBJECT_SHOW         ? "show"
                               : seen.event == EVENT_OBJECT_HIDE       ? "hide"
                               : seen.event == EVENT_SYSTEM_ALERT      ? "alert"
                               : seen.event == kLiveRegionChangedEvent ? "live region change"
                                                                       : "name change";
            *out << name << " of object " << seen.object << ", child " << seen.child;
        }
    };

    // EVENT_OBJECT_LIVEREGIONCHANGED, which the headers name only for Windows 8.
    static constexpr DWORD kLiveRegionChangedEvent = 0x8019;

    EventRecorder() {
        active_ = this;
        using Range = std::pair<DWORD, DWORD>;
        for (const auto& [first, last] : {Range{EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT},
                                          Range{EVENT_OBJECT_SHOW, kLiveRegionChangedEvent}}) {
            hooks_.push_back(SetWinEventHook(first, last, nullptr, onEvent, GetCurrentProcessId(),
                                             0, WINEVENT_OUTOFCONTEXT));
        }
    }
    ~EventRecorder() {
        for (const HWINEVENTHOOK hook : hooks_) {
            UnhookWinEvent(hook);
        }
        active_ = nullptr;
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    bool hooked() const {
        return std::ranges::none_of(hooks_, [](HWINEVENTHOOK hook) { return hook == nullptr; });
    }

    // The events about `object` of `window` so far (its client area unless
    // said otherwise); the hook is called as messages are pumped.
    std::vector<Event> about(HWND window, LONG object = OBJID_CLIENT) {
        pumpMessages();
        std::vector<Event> seen;
        for (const Event& event : events_) {
            if (event.window == window && event.object == object) {
                seen.push_back(event);
            }
        }
        events_.clear();
        return seen;
    }

private:
    static void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                                 DWORD, DWORD) {
        if (active_ && (event == EVENT_OBJECT_SHOW || event == EVENT_OBJECT_HIDE ||
                        event == EVENT_OBJECT_NAMECHANGE || event == EVENT_SYSTEM_ALERT ||
                        event == kLiveRegionChangedEvent)) {
            active_->events_.push_back({event, window, object, child});
        }
    }

    static inline EventRecorder* active_ = nullptr;
    std::vector<HWINEVENTHOOK> hooks_;
    std::vector<Event> events_;
};

// The children of the form in reading order: each label before the list it
// names, then the confirm control, the result area, the warning panel and
// the credit line. The hidden button and the top band's hover area, which
// never holds a picture, are not there.
enum FormChild : LONG {
    kAgeLabel = 1,
    kAgeList,
    kMonthLabel,
    kMonthList,
    kConfirm,
    kResultArea,
    kPanel,
    kCredit,
    kFormChildren = kCredit,
};

const std::wstring kAgeText = L"Et\u00e0 del Concepimento";
const std::wstring kMonthText = L"Mese del Concepimento";
const std::wstring kAgeWarning = L"Inserire un Et\u00e0 compresa fra i 18 e i 45 anni!";

// ---- Fixture ------------------------------------------------------------------

class Win32Accessibility : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(0, 0);
        toolkit_.start(events_);
        pumpMessages();
        form_ = objectOf(toolkit_.window());
        ASSERT_NE(form_, nullptr) << "the form answers no accessible object";
    }

    IAccessible& form() { return *form_; }
    HWND element(ElementId id) const { return toolkit_.elementWindow(id); }

    int pixels(int twips) const {
        return static_cast<int>(std::lround(twips * toolkit_.dpi() / 1440.0));
    }

    // A rectangle of the design in twips, on the screen, cut to the form's
    // client area (the bands are wider than the window).
    RECT onScreen(int left, int top, int width, int height) const {
        RECT place{pixels(left), pixels(top), pixels(left + width), pixels(top + height)};
        RECT client{};
        GetClientRect(toolkit_.window(), &client);
        IntersectRect(&place, &place, &client);
        MapWindowPoints(toolkit_.window(), nullptr, reinterpret_cast<POINT*>(&place), 2);
        return place;
    }

    POINT screenPoint(int leftTwips, int topTwips) const {
        POINT point{pixels(leftTwips), pixels(topTwips)};
        ClientToScreen(toolkit_.window(), &point);
        return point;
    }

    Found hitAt(int leftTwips, int topTwips) {
        const POINT point = screenPoint(leftTwips, topTwips);
        VARIANT found;
        VariantInit(&found);
        form().accHitTest(point.x, point.y, &found);
        return taken(found);
    }

    void confirmWithTheMouse() {
        const LPARAM at = MAKELPARAM(pixels(720), pixels(1440));
        SendMessageW(toolkit_.window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(toolkit_.window(), WM_LBUTTONUP, 0, at);
    }

    Win32Toolkit toolkit_{GetModuleHandleW(nullptr)};
    MainWindow actions_{toolkit_};
    RecordingEvents events_{actions_};
    Accessible form_;
};

// ---- The tree --------------------------------------------------------------------

TEST_F(Win32Accessibility, FormIsTheClientNamedBrivanaWithItsElementsInReadingOrder) {
    EXPECT_EQ(nameOf(form()), L"Brivana");
    EXPECT_EQ(roleOf(form()), ROLE_SYSTEM_CLIENT);
    long count = 0;
    ASSERT_EQ(form().get_accChildCount(&count), S_OK);
    ASSERT_EQ(count, kFormChildren);

    struct Case {
        LONG id;
        bool isObject; // an element window, answering for itself
        LONG role;
        std::wstring name;
    };
    const Case cases[] = {
        {kAgeLabel, false, ROLE_SYSTEM_STATICTEXT, kAgeText},
        {kAgeList, true, ROLE_SYSTEM_COMBOBOX, kAgeText},
        {kMonthLabel, false, ROLE_SYSTEM_STATICTEXT, kMonthText},
        {kMonthList, true, ROLE_SYSTEM_COMBOBOX, kMonthText},
        {kConfirm, false, ROLE_SYSTEM_PUSHBUTTON, L"CONFERMA"},
        {kResultArea, false, ROLE_SYSTEM_GRAPHIC, L""},
        {kPanel, true, ROLE_SYSTEM_GROUPING, L"ATTENZIONE"},
        {kCredit, false, ROLE_SYSTEM_STATICTEXT, L""}, // the credit text is ours to choose
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message() << "child " << expected.id);
        Found found = childObjectOf(form(), expected.id);
        ASSERT_EQ(found.object != nullptr, expected.isObject);
        IAccessible& answering = expected.isObject ? *found.object : form();
        const LONG id = expected.isObject ? CHILDID_SELF : expected.id;
        EXPECT_EQ(roleOf(answering, id), expected.role);
        if (expected.id == kCredit) {
            EXPECT_FALSE(nameOf(answering, id).empty());
        } else {
            EXPECT_EQ(nameOf(answering, id), expected.name);
        }
    }
    // The same children, as a client collects them.
    std::vector<VARIANT> children(kFormChildren);
    long obtained = 0;
    ASSERT_TRUE(
        SUCCEEDED(AccessibleChildren(&form(), 0, kFormChildren, children.data(), &obtained)));
    ASSERT_EQ(obtained, kFormChildren);
    for (LONG index = 0; index < kFormChildren; ++index) {
        const bool isObject = children[index].vt == VT_DISPATCH;
        EXPECT_EQ(isObject, index + 1 == kAgeList || index + 1 == kMonthList || index + 1 == kPanel)
            << "child " << index + 1;
        if (!isObject) {
            EXPECT_EQ(children[index].vt, VT_I4);
            EXPECT_EQ(children[index].lVal, index + 1);
        }
        VariantClear(&children[index]);
    }
}

TEST_F(Win32Accessibility, ListsAreComboBoxesNamedByTheirLabelsWithTheShownTextAsValue) {
    struct Case {
        ElementId list;
        std::wstring label;
        std::wstring shown;
    };
    const Case cases[] = {{ElementId::Combo1, kAgeText, L"18"},
                          {ElementId::Combo2, kMonthText, L"Gennaio"}};
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message() << "list " << static_cast<int>(expected.list));
        const Accessible list = objectOf(element(expected.list));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(nameOf(*list), expected.label);
        EXPECT_EQ(roleOf(*list), ROLE_SYSTEM_COMBOBOX);
        EXPECT_EQ(valueOf(*list), expected.shown);
        // The text field inside, where the keyboard focus lies, by the same name.
        const Accessible field =
            objectOf(FindWindowExW(element(expected.list), nullptr, L"Edit", nullptr));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(nameOf(*field), expected.label);
    }
    SetWindowTextW(element(ElementId::Combo1), L"99");
    EXPECT_EQ(valueOf(*objectOf(element(ElementId::Combo1))), L"99") << "typed text is the value";
}

TEST_F(Win32Accessibility, NoInternalNameIsReadOutAndTheHiddenButtonIsNotThere) {
    std::vector<std::wstring> names{nameOf(form())};
    for (LONG id = 1; id <= kFormChildren; ++id) {
        Found found = childObjectOf(form(), id);
        if (!found.object) {
            names.push_back(nameOf(form(), id));
            continue;
        }
        names.push_back(nameOf(*found.object));
        long count = 0;
        found.object->get_accChildCount(&count);
        for (LONG inner = 1; inner <= count; ++inner) {
            names.push_back(nameOf(*found.object, inner));
        }
        EXPECT_NE(roleOf(*found.object), ROLE_SYSTEM_PUSHBUTTON);
    }
    for (const ElementSpec& spec : kLayout) {
        for (const std::wstring& name : names) {
            EXPECT_EQ(name.find(toWide(spec.name)), std::wstring::npos)
                << "\"" << std::string(spec.name) << "\" read out";
        }
    }
    for (LONG id = 1; id <= kFormChildren; ++id) {
        if (id != kConfirm) {
            EXPECT_NE(roleOf(form(), id), ROLE_SYSTEM_PUSHBUTTON) << "child " << id;
        }
    }
}

// ---- States, places and hit tests ---------------------------------------------------

TEST_F(Win32Accessibility, PaintedElementsLieWhereTheDesignPutsThem) {
    struct Case {
        LONG id;
        RECT twips; // left, top, width, height
    };
    const Case cases[] = {
        {kAgeLabel, {240, 280, 1935, 255}},   {kMonthLabel, {240, 840, 2175, 255}},
        {kConfirm, {0, 1320, 1455, 255}},     {kCredit, {240, 4410, 3615, 495}},
        {kResultArea, {0, 1560, 4095, 2895}},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message() << "child " << expected.id);
        const RECT seen = locationOf(form(), expected.id);
        const RECT wanted = onScreen(expected.twips.left, expected.twips.top, expected.twips.right,
                                     expected.twips.bottom);
        EXPECT_EQ(seen.left, wanted.left);
        EXPECT_EQ(seen.top, wanted.top);
        EXPECT_EQ(seen.right, wanted.right);
        EXPECT_EQ(seen.bottom, wanted.bottom);
    }
    RECT client{};
    GetClientRect(toolkit_.window(), &client);
    const RECT result = locationOf(form(), kResultArea);
    EXPECT_EQ(result.right - result.left, client.right) << "cut to the window's width";
}

TEST_F(Win32Accessibility, PlacesFollowTheWindowToAMonitorOfAnotherScale) {
    const int dpi = toolkit_.dpi() == 144 ? 192 : 144;
    // The rectangle the system suggests: the window around the layout's
    // client area at the new dpi.
    constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    const auto atDpi = [dpi](int twips) {
        return static_cast<int>(std::lround(twips * dpi / 1440.0));
    };
    RECT suggested = frameAround({atDpi(4020), atDpi(4890)}, kFormStyle, 0, dpi);
    OffsetRect(&suggested, 20 - suggested.left, 20 - suggested.top);
    SendMessageW(toolkit_.window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(toolkit_.dpi(), dpi);

    // The object asked for before the change answers at the new dpi.
    const RECT confirm = locationOf(form(), kConfirm);
    const RECT wanted = onScreen(0, 1320, 1455, 255);
    EXPECT_EQ(confirm.left, wanted.left);
    EXPECT_EQ(confirm.top, wanted.top);
    EXPECT_EQ(confirm.right - confirm.left, atDpi(1455));
    EXPECT_EQ(confirm.bottom - confirm.top, atDpi(1320 + 255) - atDpi(1320));
    // 1400 twips across lies beyond CONFERMA's 97 pixels at 96 dpi, inside it here.
    EXPECT_EQ(hitAt(1400, 1440).id, kConfirm);
}

TEST_F(Win32Accessibility, ResultAreaIsAGraphicNamedByItsPictureAndInvisibleWhileEmpty) {
    EXPECT_TRUE(stateOf(form(), kResultArea) & STATE_SYSTEM_INVISIBLE);
    EXPECT_EQ(nameOf(form(), kResultArea), L"");

    confirmWithTheMouse(); // 18 years, January
    EXPECT_FALSE(stateOf(form(), kResultArea) & STATE_SYSTEM_INVISIBLE);
    EXPECT_EQ(nameOf(form(), kResultArea), L"Femminuccia");

    toolkit_.setListIndex(ElementId::Combo2, 1); // February
    confirmWithTheMouse();
    EXPECT_EQ(nameOf(form(), kResultArea), L"Maschietto");

    // Over the top band the result is cleared.
    SendMessageW(toolkit_.window(), WM_MOUSEMOVE, 0, MAKELPARAM(pixels(2000), pixels(150)));
    EXPECT_TRUE(stateOf(form(), kResultArea) & STATE_SYSTEM_INVISIBLE);
    EXPECT_EQ(nameOf(form(), kResultArea), L"");
}

TEST_F(Win32Accessibility, LabelsAndConfirmAreVisibleAndTheConfirmIsUnavailableWhileDisabled) {
    for (const LONG id : {kAgeLabel, kMonthLabel, kCredit}) {
        EXPECT_EQ(stateOf(form(), id), STATE_SYSTEM_READONLY) << "child " << id;
    }
    EXPECT_EQ(stateOf(form(), kConfirm), 0);
    // A message box disables the window: the confirm takes no press then.
    EnableWindow(toolkit_.window(), FALSE);
    EXPECT_TRUE(stateOf(form(), kConfirm) & STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(form().accDoDefaultAction(child(kConfirm)), S_OK);
    pumpMessages();
    EXPECT_TRUE(events_.clicks.empty()) << "a press while disabled ran the confirm";
    EnableWindow(toolkit_.window(), TRUE);
    EXPECT_EQ(stateOf(form(), kConfirm), 0);
}

TEST_F(Win32Accessibility, HitTestFindsTheTopmostVisibleElementOrWindow) {
    struct Case {
        int leftTwips;
        int topTwips;
        bool withResult;
        LONG id; // -1: an element window's object
    };
    const Case cases[] = {
        {720, 1440, false, kConfirm},  // the confirm control
        {1000, 400, false, kAgeLabel}, // the empty top band lets the label through
        {1000, 950, false, kMonthLabel},
        {2000, 150, false, CHILDID_SELF},  // the top band, no element there
        {2800, 350, false, -1},            // the age list
        {2000, 3000, false, CHILDID_SELF}, // the empty result area
        {2000, 3000, true, kResultArea},   // the result area with a picture
        {2000, 4700, false, kCredit},
        {100, 4700, false, CHILDID_SELF}, // the bottom band beside the credit
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message()
                     << "at " << expected.leftTwips << ", " << expected.topTwips << " twips");
        if (expected.withResult) {
            confirmWithTheMouse();
        }
        const Found found = hitAt(expected.leftTwips, expected.topTwips);
        EXPECT_EQ(found.id, expected.id);
        if (expected.id == -1) {
            ASSERT_NE(found.object, nullptr);
            EXPECT_EQ(nameOf(*found.object), kAgeText);
        }
    }
    // Outside the window: nothing.
    RECT frame{};
    GetWindowRect(toolkit_.window(), &frame);
    VARIANT outside;
    VariantInit(&outside);
    EXPECT_EQ(form().accHitTest(frame.right + 20, frame.bottom + 20, &outside), S_FALSE);
    EXPECT_EQ(outside.vt, VT_EMPTY);
}

TEST_F(Win32Accessibility, NavigationFollowsTheReadingOrder) {
    const auto navigate = [this](long direction, LONG from) {
        VARIANT end;
        VariantInit(&end);
        const HRESULT result = form().accNavigate(direction, child(from), &end);
        Found found = taken(end);
        return std::pair(result, std::move(found));
    };
    auto [firstResult, first] = navigate(NAVDIR_FIRSTCHILD, CHILDID_SELF);
    EXPECT_EQ(firstResult, S_OK);
    EXPECT_EQ(first.id, kAgeLabel) << "the age label comes first";
    EXPECT_EQ(navigate(NAVDIR_LASTCHILD, CHILDID_SELF).second.id, kCredit);
    // Each label, then the list it names.
    for (const auto& [label, name] : {std::pair{kAgeLabel, kAgeText}, {kMonthLabel, kMonthText}}) {
        const Found list = navigate(NAVDIR_NEXT, label).second;
        ASSERT_NE(list.object, nullptr) << "the list after the label " << label;
        EXPECT_EQ(nameOf(*list.object), name);
        EXPECT_EQ(roleOf(*list.object), ROLE_SYSTEM_COMBOBOX);
    }
    EXPECT_EQ(navigate(NAVDIR_PREVIOUS, kResultArea).second.id, kConfirm);
    EXPECT_EQ(navigate(NAVDIR_NEXT, kConfirm).second.id, kResultArea);
    const Found panel = navigate(NAVDIR_NEXT, kResultArea).second;
    ASSERT_NE(panel.object, nullptr) << "the panel after the result";
    EXPECT_EQ(nameOf(*panel.object), L"ATTENZIONE");
    EXPECT_EQ(navigate(NAVDIR_PREVIOUS, kAgeLabel).first, S_FALSE);
    EXPECT_EQ(navigate(NAVDIR_NEXT, kCredit).first, S_FALSE);
    EXPECT_EQ(navigate(NAVDIR_FIRSTCHILD, kConfirm).first, S_FALSE);
    VARIANT end;
    VariantInit(&end);
    EXPECT_EQ(form().accNavigate(NAVDIR_NEXT, child(kFormChildren + 1), &end), E_INVALIDARG);
}

// ---- The press ------------------------------------------------------------------------

TEST_F(Win32Accessibility, ConfirmHasOneDefaultActionWhichRunsOnlyOnceTheMessageLoopTurns) {
    BSTR verb = nullptr;
    ASSERT_EQ(form().get_accDefaultAction(child(kConfirm), &verb), S_OK);
    EXPECT_EQ(taken(verb), L"Premi");
    for (const LONG other : {kAgeLabel, kCredit, kResultArea}) {
        BSTR none = nullptr;
        EXPECT_EQ(form().get_accDefaultAction(child(other), &none), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(form().accDoDefaultAction(child(other)), DISP_E_MEMBERNOTFOUND);
    }

    EXPECT_EQ(form().accDoDefaultAction(child(kConfirm)), S_OK);
    EXPECT_TRUE(events_.clicks.empty()) << "the confirm ran inside the call";
    EXPECT_EQ(nameOf(form(), kResultArea), L"");
    pumpMessages();
    EXPECT_EQ(events_.clicks, std::vector<ElementId>{ElementId::Label3}) << "as a click does";
    EXPECT_EQ(nameOf(form(), kResultArea), L"Femminuccia");

    toolkit_.setListIndex(ElementId::Combo2, 1);
    EXPECT_EQ(form().accDoDefaultAction(child(kConfirm)), S_OK);
    pumpMessages();
    EXPECT_EQ(nameOf(form(), kResultArea), L"Maschietto");
}

TEST_F(Win32Accessibility, OnlyAPressOfTheConfirmPostedToTheFormConfirms) {
    // The form's private message from anywhere else, for an element that is
    // not pressable or no element at all, does nothing.
    for (const WPARAM element : {static_cast<WPARAM>(ElementId::Label1),
                                 static_cast<WPARAM>(ElementId::Image1), WPARAM{999}}) {
        PostMessageW(toolkit_.window(), kAccessiblePressMessage, element, 0);
    }
    pumpMessages();
    EXPECT_TRUE(events_.clicks.empty());
}

// ---- The panel ---------------------------------------------------------------------------

TEST_F(Win32Accessibility, PanelReadsItsWarningWhileItShows) {
    const Accessible panel = objectOf(element(ElementId::Frame1));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(nameOf(*panel), L"ATTENZIONE");
    EXPECT_TRUE(stateOf(*panel) & STATE_SYSTEM_INVISIBLE);
    long count = 0;
    ASSERT_EQ(panel->get_accChildCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    // Label4, then the hint under it: both static text, hidden with the panel.
    EXPECT_EQ(nameOf(*panel, 1), L"") << "the placeholder text is not read";
    EXPECT_EQ(nameOf(*panel, 2), L"Premi ENTER");
    for (const LONG id : {1, 2}) {
        EXPECT_EQ(roleOf(*panel, id), ROLE_SYSTEM_STATICTEXT);
        EXPECT_TRUE(stateOf(*panel, id) & STATE_SYSTEM_INVISIBLE);
    }

    // What the warning path does before its message box.
    toolkit_.setLabelText(ElementId::Label4, "Inserire un Et\u00e0 compresa fra i 18 e i 45 anni!");
    toolkit_.setPanelVisible(ElementId::Frame1, true);
    EXPECT_FALSE(stateOf(*panel) & STATE_SYSTEM_INVISIBLE);
    EXPECT_EQ(nameOf(*panel, 1), kAgeWarning);
    EXPECT_FALSE(stateOf(*panel, 1) & STATE_SYSTEM_INVISIBLE);
    RECT panelPlace{};
    GetWindowRect(element(ElementId::Frame1), &panelPlace);
    const RECT warning = locationOf(*panel, 1);
    EXPECT_EQ(warning.left, panelPlace.left);
    EXPECT_EQ(warning.top, panelPlace.top + pixels(240));
    EXPECT_EQ(warning.right - warning.left, pixels(3735));
    // A hit test over the panel, from the form, finds the panel's object.
    const Found overPanel = hitAt(2000, 2400 + 400);
    ASSERT_NE(overPanel.object, nullptr);
    EXPECT_EQ(nameOf(*overPanel.object), L"ATTENZIONE");
    toolkit_.setPanelVisible(ElementId::Frame1, false);
    EXPECT_TRUE(stateOf(*panel) & STATE_SYSTEM_INVISIBLE);
}

// ---- Notifications -------------------------------------------------------------------------

TEST_F(Win32Accessibility, ScreenReadersAreToldWhenThePictureAndThePanelChange) {
    EventRecorder recorder;
    ASSERT_TRUE(recorder.hooked());
    using Event = EventRecorder::Event;
    const HWND formWindow = toolkit_.window();
    const HWND panelWindow = element(ElementId::Frame1);
    const auto result = [formWindow](DWORD event) {
        return Event{event, formWindow, OBJID_CLIENT, kResultArea};
    };

    confirmWithTheMouse();
    EXPECT_EQ(recorder.about(formWindow),
              (std::vector{result(EVENT_OBJECT_SHOW), result(EVENT_OBJECT_NAMECHANGE)}));
    toolkit_.setListIndex(ElementId::Combo2, 1);
    confirmWithTheMouse();
    EXPECT_EQ(recorder.about(formWindow), std::vector{result(EVENT_OBJECT_NAMECHANGE)});
    SendMessageW(formWindow, WM_MOUSEMOVE, 0, MAKELPARAM(pixels(2000), pixels(150)));
    EXPECT_EQ(recorder.about(formWindow),
              (std::vector{result(EVENT_OBJECT_HIDE), result(EVENT_OBJECT_NAMECHANGE)}));

    toolkit_.setLabelText(ElementId::Label4, "Scegliere un Mese dall'elenco");
    toolkit_.setPanelVisible(ElementId::Frame1, true);
    toolkit_.setPanelVisible(ElementId::Frame1, false);
    EXPECT_EQ(recorder.about(panelWindow),
              (std::vector{Event{EVENT_OBJECT_NAMECHANGE, panelWindow, OBJID_CLIENT, 1},
                           Event{EVENT_OBJECT_SHOW, panelWindow, OBJID_CLIENT, CHILDID_SELF},
                           Event{EVENT_OBJECT_HIDE, panelWindow, OBJID_CLIENT, CHILDID_SELF}}));
}

// ---- The result announced ------------------------------------------------------------

// The announcement object as a screen reader takes it from the alert event.
struct Announcement {
    HRESULT found;
    std::wstring name;
    LONG role;
};

Announcement announcementOf(HWND form) {
    IAccessible* object = nullptr;
    VARIANT self;
    VariantInit(&self);
    const HRESULT found =
        AccessibleObjectFromEvent(form, kAnnouncementObjectId, CHILDID_SELF, &object, &self);
    if (FAILED(found) || !object) {
        return {FAILED(found) ? found : E_FAIL, L"", -1};
    }
    const Accessible held(object);
    const LONG id = self.vt == VT_I4 ? self.lVal : -1;
    return {found, nameOf(*held, id), roleOf(*held, id)};
}

TEST_F(Win32Accessibility, EveryResultIsAnnouncedAsAnAlertNamedByItsWordsWhileTheFocusStays) {
    EventRecorder recorder;
    ASSERT_TRUE(recorder.hooked());
    using Event = EventRecorder::Event;
    const HWND formWindow = toolkit_.window();
    const HWND focus = GetFocus();
    EXPECT_TRUE(FAILED(announcementOf(formWindow).found)) << "an announcement before any result";

    const std::vector<Event> announced{
        {EVENT_SYSTEM_ALERT, formWindow, kAnnouncementObjectId, CHILDID_SELF},
        {EventRecorder::kLiveRegionChangedEvent, formWindow, kAnnouncementObjectId, CHILDID_SELF}};
    struct Step {
        const char* what;
        int monthIndex;
        bool pressed; // through the default action, else with the mouse
        const wchar_t* words;
    };
    // 18 years: January gives Femminuccia, February Maschietto; the same
    // result twice in a row is announced twice.
    const Step steps[] = {
        {"a click, January", 0, false, L"Femminuccia"},
        {"a click, January again", 0, false, L"Femminuccia"},
        {"a press, February", 1, true, L"Maschietto"},
        {"a press, February again", 1, true, L"Maschietto"},
        {"a click, February", 1, false, L"Maschietto"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        toolkit_.setListIndex(ElementId::Combo2,
                              static_cast<core::SelectionIndex>(step.monthIndex));
        if (step.pressed) {
            ASSERT_EQ(form().accDoDefaultAction(child(kConfirm)), S_OK);
            pumpMessages();
        } else {
            confirmWithTheMouse();
        }
        EXPECT_EQ(recorder.about(formWindow, kAnnouncementObjectId), announced);
        const Announcement heard = announcementOf(formWindow);
        EXPECT_EQ(heard.found, S_OK);
        EXPECT_EQ(heard.name, step.words);
        EXPECT_EQ(heard.role, ROLE_SYSTEM_ALERT);
        EXPECT_EQ(GetFocus(), focus) << "the announcement moved the focus";
    }

    // Clearing the result over the top band announces nothing.
    SendMessageW(formWindow, WM_MOUSEMOVE, 0, MAKELPARAM(pixels(2000), pixels(150)));
    ASSERT_EQ(nameOf(form(), kResultArea), L"");
    EXPECT_EQ(recorder.about(formWindow, kAnnouncementObjectId), std::vector<Event>{});
}

TEST_F(Win32Accessibility, AnnouncementLiesOverTheResultAreaAndHasNoChildrenNorAction) {
    confirmWithTheMouse();
    Accessible announcement;
    {
        IAccessible* object = nullptr;
        ASSERT_EQ(AccessibleObjectFromWindow(toolkit_.window(),
                                             static_cast<DWORD>(kAnnouncementObjectId),
                                             IID_IAccessible, reinterpret_cast<void**>(&object)),
                  S_OK);
        announcement.reset(object);
    }
    EXPECT_EQ(stateOf(*announcement) & STATE_SYSTEM_INVISIBLE, 0);
    const RECT place = locationOf(*announcement, CHILDID_SELF);
    const RECT area = locationOf(form(), kResultArea);
    EXPECT_EQ(place.left, area.left);
    EXPECT_EQ(place.top, area.top);
    EXPECT_EQ(place.right, area.right);
    EXPECT_EQ(place.bottom, area.bottom);
    long count = -1;
    EXPECT_EQ(announcement->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    BSTR action = nullptr;
    EXPECT_NE(announcement->get_accDefaultAction(child(CHILDID_SELF), &action), S_OK);
    EXPECT_EQ(taken(action), L"");
    EXPECT_EQ(announcement->accDoDefaultAction(child(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(announcement->get_accName(child(1), &action), E_INVALIDARG);
    IDispatch* parent = nullptr;
    ASSERT_EQ(announcement->get_accParent(&parent), S_OK);
    ASSERT_NE(parent, nullptr);
    IAccessible* parentObject = nullptr;
    ASSERT_EQ(parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&parentObject)),
              S_OK);
    parent->Release();
    const Accessible heldParent(parentObject);
    EXPECT_EQ(nameOf(*heldParent), L"Brivana") << "the parent is the window's client object";
}

// ---- The result through UI Automation ------------------------------------------------

// A stand-in for the system's UI Automation calls, which Wine lacks: it
// keeps what it was given, the provider included.
struct UiaStandIn {
    static inline int raised = 0;
    static inline int kind = -1;
    static inline int processing = -1;
    static inline std::wstring words;
    static inline std::wstring activity;
    static inline IRawElementProviderSimple* provider = nullptr;
    static inline HWND hostAskedFor = nullptr;
    static inline BOOL listening = TRUE;

    static BOOL WINAPI clientsAreListening() { return listening; }

    // A provider of its own for the window, as the system's call gives one.
    static HRESULT WINAPI hostProviderFromHwnd(HWND window, IRawElementProviderSimple** host) {
        hostAskedFor = window;
        *host = nullptr;
        return S_OK;
    }

    static HRESULT WINAPI raiseNotificationEvent(IRawElementProviderSimple* from,
                                                 UiaNotificationKind notificationKind,
                                                 UiaNotificationProcessing notificationProcessing,
                                                 BSTR displayString, BSTR activityId) {
        ++raised;
        kind = static_cast<int>(notificationKind);
        processing = static_cast<int>(notificationProcessing);
        words = displayString ? displayString : L"";
        activity = activityId ? activityId : L"";
        forget();
        provider = from;
        provider->AddRef();
        return S_OK;
    }

    static void forget() {
        if (provider) {
            std::exchange(provider, nullptr)->Release();
        }
    }

    static constexpr UiaFunctions kFunctions{clientsAreListening, hostProviderFromHwnd,
                                             raiseNotificationEvent};
};

// Puts the stand-in in place of the system's calls while it lives.
class StandInUia {
public:
    StandInUia() {
        UiaStandIn::raised = 0;
        UiaStandIn::listening = TRUE;
        Accessibility::useUiaFunctionsForTests(&UiaStandIn::kFunctions);
    }
    ~StandInUia() {
        Accessibility::useUiaFunctionsForTests(nullptr);
        UiaStandIn::forget();
    }
    StandInUia(const StandInUia&) = delete;
    StandInUia& operator=(const StandInUia&) = delete;
};

TEST_F(Win32Accessibility, EveryResultIsAUiAutomationNotificationFromAProviderOfTheWindow) {
    const StandInUia standIn;
    confirmWithTheMouse(); // 18 years, January
    ASSERT_EQ(UiaStandIn::raised, 1);
    EXPECT_EQ(UiaStandIn::words, L"Femminuccia");
    EXPECT_EQ(UiaStandIn::kind, 2) << "NotificationKind_ActionCompleted";
    EXPECT_EQ(UiaStandIn::processing, 1) << "NotificationProcessing_ImportantMostRecent";
    EXPECT_FALSE(UiaStandIn::activity.empty());

    // What UI Automation asks the provider before it passes the notification on.
    IRawElementProviderSimple* provider = nullptr;
    ASSERT_EQ(UiaStandIn::provider->QueryInterface(IID_IRawElementProviderSimple,
                                                   reinterpret_cast<void**>(&provider)),
              S_OK);
    provider->Release();
    ProviderOptions options{};
    ASSERT_EQ(provider->get_ProviderOptions(&options), S_OK);
    EXPECT_TRUE(options & ProviderOptions_ServerSideProvider);
    EXPECT_FALSE(options & ProviderOptions_ClientSideProvider);
    IRawElementProviderSimple* host = nullptr;
    EXPECT_EQ(provider->get_HostRawElementProvider(&host), S_OK);
    EXPECT_EQ(UiaStandIn::hostAskedFor, toolkit_.window()) << "hosted by another window";
    IUnknown* pattern = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(provider->GetPatternProvider(10000, &pattern), S_OK); // the Invoke pattern
    EXPECT_EQ(pattern, nullptr);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    EXPECT_EQ(provider->GetPropertyValue(30005, &value), S_OK); // the name: the window's own
    EXPECT_EQ(value.vt, VT_EMPTY);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(provider->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&unknown)),
              E_NOINTERFACE);

    // Every confirm again, the same picture twice too; nothing on clearing.
    toolkit_.setListIndex(ElementId::Combo2, 1);
    for (const int confirms : {2, 3}) {
        ASSERT_EQ(form().accDoDefaultAction(child(kConfirm)), S_OK);
        pumpMessages();
        EXPECT_EQ(UiaStandIn::raised, confirms);
        EXPECT_EQ(UiaStandIn::words, L"Maschietto");
    }
    SendMessageW(toolkit_.window(), WM_MOUSEMOVE, 0, MAKELPARAM(pixels(2000), pixels(150)));
    EXPECT_EQ(UiaStandIn::raised, 3) << "a cleared result was announced";

    // Where no UI Automation client listens, nothing is raised.
    UiaStandIn::listening = FALSE;
    confirmWithTheMouse();
    EXPECT_EQ(UiaStandIn::raised, 3);
}

TEST(Win32UiaNotification, OnlyOnceAssistiveTechnologyHasAskedAndTheProviderOutlivesNoWindow) {
    const StandInUia standIn;
    {
        Win32Toolkit toolkit(GetModuleHandleW(nullptr));
        MainWindow actions(toolkit);
        toolkit.start(actions);
        pumpMessages();
        const auto confirm = [&toolkit] {
            const LPARAM at =
                MAKELPARAM(pixelsAt(720, toolkit.dpi()), pixelsAt(1440, toolkit.dpi()));
            SendMessageW(toolkit.window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(toolkit.window(), WM_LBUTTONUP, 0, at);
        };
        confirm();
        EXPECT_EQ(UiaStandIn::raised, 0) << "UI Automation called with no assistive technology";
        EXPECT_FALSE(toolkit.accessibility().comInitialised());
        const Accessible form = objectOf(toolkit.window());
        ASSERT_NE(form, nullptr);
        confirm();
        EXPECT_EQ(UiaStandIn::raised, 1);
    }
    // The window is gone: the provider UI Automation may still hold says so.
    ASSERT_NE(UiaStandIn::provider, nullptr);
    IRawElementProviderSimple* host = nullptr;
    EXPECT_EQ(UiaStandIn::provider->get_HostRawElementProvider(&host),
              static_cast<HRESULT>(0x80040201)); // UIA_E_ELEMENTNOTAVAILABLE
    EXPECT_EQ(host, nullptr);
}

// ---- Lifetime
// ------------------------------------------------------------------------------------

TEST(Win32AccessibilityLifetime, ComStartsWithTheFirstRequestAndObjectsOutliveTheWindow) {
    Accessible kept;
    {
        Win32Toolkit toolkit(GetModuleHandleW(nullptr));
        EXPECT_FALSE(toolkit.accessibility().comInitialised()) << "COM started without a request";
        SendMessageW(toolkit.window(), WM_GETOBJECT, 0, OBJID_WINDOW);
        EXPECT_FALSE(toolkit.accessibility().comInitialised()) << "only the client object counts";
        kept = objectOf(toolkit.window());
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(toolkit.accessibility().comInitialised());
        EXPECT_EQ(nameOf(*kept), L"Brivana");
    }
    // The window is gone: the object a client still holds answers no more.
    BSTR name = nullptr;
    EXPECT_TRUE(FAILED(kept->get_accName(child(kConfirm), &name)));
    EXPECT_EQ(name, nullptr);
    long count = 0;
    EXPECT_TRUE(FAILED(kept->get_accChildCount(&count)));
    EXPECT_EQ(kept->accDoDefaultAction(child(kConfirm)), CO_E_OBJNOTCONNECTED);
}

} // namespace
} // namespace brivana::window::win32
