#include "window/win32/accessibility.h"

#include "window/win32/win32_support.h"

#include <commctrl.h>
#include <ole2.h>
#include <oleacc.h>

#include <algorithm>
#include <new>
#include <span>
#include <utility>

namespace brivana::window::win32 {

namespace {

// What an object answers once its window is gone; a UI Automation provider
// says it in its own words.
constexpr HRESULT kGone = CO_E_OBJNOTCONNECTED;
constexpr auto kElementGone = static_cast<HRESULT>(0x80040201); // UIA_E_ELEMENTNOTAVAILABLE

// Raised for an object whose content a screen reader should read again
// (EVENT_OBJECT_LIVEREGIONCHANGED). The headers name it only for Windows 8
// and later; Windows 7 takes the event and passes it on unknown.
constexpr DWORD kLiveRegionChanged = 0x8019;

// ---- The runtime, looked up on first use ---------------------------------------

// The functions of COM and of the accessibility runtime the objects use,
// looked up at run time: the program imports none of their libraries, so a
// run without assistive technology never loads them.
struct Runtime {
    HRESULT(WINAPI* coInitializeEx)(LPVOID, DWORD) = nullptr;
    void(WINAPI* coUninitialize)() = nullptr;
    BSTR(WINAPI* sysAllocString)(const OLECHAR*) = nullptr;
    void(WINAPI* sysFreeString)(BSTR) = nullptr;
    LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
    HRESULT(WINAPI* createStdAccessibleObject)(HWND, LONG, REFIID, void**) = nullptr;
    HRESULT(WINAPI* accessibleObjectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;
};

template <class Function> bool lookUp(HMODULE library, const char* name, Function*& function) {
    function = systemFunction<Function>(library, name);
    return function != nullptr;
}

Runtime loadRuntime() {
    const HMODULE com = loadSystemLibrary(L"ole32.dll");
    const HMODULE automation = loadSystemLibrary(L"oleaut32.dll");
    const HMODULE accessibility = loadSystemLibrary(L"oleacc.dll");
    Runtime functions;
    const bool complete =
        lookUp(com, "CoInitializeEx", functions.coInitializeEx) &&
        lookUp(com, "CoUninitialize", functions.coUninitialize) &&
        lookUp(automation, "SysAllocString", functions.sysAllocString) &&
        lookUp(automation, "SysFreeString", functions.sysFreeString) &&
        lookUp(accessibility, "LresultFromObject", functions.lresultFromObject) &&
        lookUp(accessibility, "CreateStdAccessibleObject", functions.createStdAccessibleObject) &&
        lookUp(accessibility, "AccessibleObjectFromWindow", functions.accessibleObjectFromWindow);
    return complete ? functions : Runtime{};
}

// Loaded on the first call and kept for the process: an object handed out
// may be released after the window is gone. The window's one thread is the
// only caller, so a plain flag says whether it is loaded.
const Runtime* runtime() {
    static bool loaded = false;
    static Runtime functions;
    if (!loaded) {
        loaded = true;
        functions = loadRuntime();
    }
    return functions.coInitializeEx ? &functions : nullptr;
}

// ---- Small COM helpers ---------------------------------------------------------

// An owned interface pointer, released when it goes.
template <class Interface> class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer() { reset(); }
    ComPointer(ComPointer&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPointer& operator=(ComPointer&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    Interface** put() {
        reset();
        return &pointer_;
    }
    Interface* detach() { return std::exchange(pointer_, nullptr); }
    void reset() {
        if (pointer_) {
            std::exchange(pointer_, nullptr)->Release();
        }
    }

private:
    Interface* pointer_ = nullptr;
};

VARIANT childVariant(LONG id) {
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

HRESULT giveText(const std::wstring& text, BSTR* out) {
    if (text.empty()) {
        return S_FALSE;
    }
    *out = runtime()->sysAllocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT giveInteger(LONG value, VARIANT* out) {
    out->vt = VT_I4;
    out->lVal = value;
    return S_OK;
}

bool asksForClient(LPARAM objectId) {
    return static_cast<DWORD>(objectId) == static_cast<DWORD>(OBJID_CLIENT);
}

std::wstring ownWindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

RECT screenRect(HWND window, RECT client) {
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

// An element's rectangle at `dpi`, the part inside the client area of
// `surface` (the window it lies on), in screen pixels.
RECT visibleScreenRect(HWND surface, ElementId id, int dpi) {
    const ElementSpec* spec = findElement(id);
    if (!spec) {
        return {};
    }
    const PixelRect pixels = toPixels(spec->rect, dpi);
    const RECT place{pixels.left, pixels.top, pixels.left + pixels.width,
                     pixels.top + pixels.height};
    RECT client{};
    GetClientRect(surface, &client);
    RECT visible{};
    IntersectRect(&visible, &place, &client);
    return screenRect(surface, visible);
}

using Children = std::span<const AccessibleSpec>;

// An element's child id among a surface's children in reading order: its
// place counted from 1; CHILDID_SELF (0) when it is not among them.
LONG childIdIn(Children children, ElementId id) {
    const auto found = std::ranges::find(children, id, &AccessibleSpec::id);
    return found == children.end() ? CHILDID_SELF : static_cast<LONG>(found - children.begin()) + 1;
}

// The shared roles as Active Accessibility numbers them. The window itself
// answers as its client area's object, which is what a client asks it for.
LONG msaaRole(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::Window:
        return ROLE_SYSTEM_CLIENT;
    case AccessibleRole::Grouping:
        return ROLE_SYSTEM_GROUPING;
    case AccessibleRole::StaticText:
        return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::PushButton:
        return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::ComboBox:
        return ROLE_SYSTEM_COMBOBOX;
    case AccessibleRole::Graphic:
        return ROLE_SYSTEM_GRAPHIC;
    }
    return ROLE_SYSTEM_CLIENT;
}

// A label's text as it is read: nothing while it holds its placeholder.
std::wstring readableLabelText(ElementId label, const std::wstring& text) {
    return toWide(readableText(label, toUtf8(text)));
}

using Connection = std::shared_ptr<const AccessibleWindow*>;

// ---- The objects -------------------------------------------------------------------

// An accessible object of one of the program's windows. It answers what it
// knows itself and hands every other question to the system's own object for
// the same window. Once the window is gone every call fails.
class AccessibleObject : public IAccessible, public IOleWindow {
public:
    AccessibleObject(Connection connection, HWND window, ComPointer<IAccessible> standard)
        : connection_(std::move(connection)), window_(window), standard_(std::move(standard)) {}
    virtual ~AccessibleObject() = default;
    AccessibleObject(const AccessibleObject&) = delete;
    AccessibleObject& operator=(const AccessibleObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
        } else if (iid == IID_IOleWindow) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IDispatch: no type information; clients call the interface directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) {
            return E_POINTER;
        }
        *window = window_;
        return connected() ? S_OK : kGone;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IAccessible, all handed to the system's object.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return delegate(&IAccessible::get_accParent, parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return delegate(&IAccessible::get_accChildCount, count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return delegate(&IAccessible::get_accChild, child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return delegate(&IAccessible::get_accName, child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return delegate(&IAccessible::get_accValue, child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return delegate(&IAccessible::get_accDescription, child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return delegate(&IAccessible::get_accRole, child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return delegate(&IAccessible::get_accState, child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return delegate(&IAccessible::get_accHelp, child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return delegate(&IAccessible::get_accHelpTopic, file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return delegate(&IAccessible::get_accKeyboardShortcut, child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return delegate(&IAccessible::get_accFocus, focus);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return delegate(&IAccessible::get_accSelection, selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return delegate(&IAccessible::get_accDefaultAction, child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return delegate(&IAccessible::accSelect, flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return delegate(&IAccessible::accLocation, left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return delegate(&IAccessible::accNavigate, direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return delegate(&IAccessible::accHitTest, left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return delegate(&IAccessible::accDoDefaultAction, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return delegate(&IAccessible::put_accValue, child, value);
    }

protected:
    bool connected() const { return *connection_ != nullptr; }
    const AccessibleWindow& window() const { return **connection_; }
    const Connection& connection() const { return connection_; }
    HWND hwnd() const { return window_; }

    template <class Method, class... Arguments>
    HRESULT delegate(Method method, Arguments... arguments) const {
        if (!connected()) {
            return kGone;
        }
        if (!standard_) {
            return E_FAIL;
        }
        return (standard_.get()->*method)(arguments...);
    }

private:
    Connection connection_;
    HWND window_;
    ComPointer<IAccessible> standard_;
    ULONG references_ = 1;
};

// The object of the form or of a panel: its painted elements as simple
// children, its element windows as objects of their own.
class SurfaceAccessible final : public AccessibleObject {
public:
    SurfaceAccessible(Connection connection, HWND window, ComPointer<IAccessible> standard,
                      ElementId surface)
        : AccessibleObject(std::move(connection), window, std::move(standard)), surface_(surface),
          children_(accessibleChildren(surface)) {}

    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = connected() ? static_cast<long>(children_.size()) : 0;
        return connected() ? S_OK : kGone;
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        const auto target = resolve(child);
        if (!target) {
            return connected() ? E_INVALIDARG : kGone;
        }
        if (!*target) {
            return E_INVALIDARG; // the surface is no child of itself
        }
        if (!hasOwnWindow((*target)->id)) {
            return S_FALSE; // a simple child: this object answers for it
        }
        return elementObject((*target)->id, object);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!name) {
            return E_POINTER;
        }
        *name = nullptr;
        return answer(
            child, [&] { return giveText(ownWindowText(hwnd()), name); },
            [&](const AccessibleSpec& spec) { return giveText(elementName(spec), name); },
            [&](IAccessible& object) {
                return object.get_accName(childVariant(CHILDID_SELF), name);
            });
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) {
            return E_POINTER;
        }
        role->vt = VT_EMPTY;
        return answer(
            child, [&] { return giveInteger(surfaceRole(), role); },
            [&](const AccessibleSpec& spec) { return giveInteger(msaaRole(spec.role), role); },
            [&](IAccessible& object) {
                return object.get_accRole(childVariant(CHILDID_SELF), role);
            });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) {
            return E_POINTER;
        }
        state->vt = VT_EMPTY;
        return answer(
            child, [&] { return AccessibleObject::get_accState(child, state); },
            [&](const AccessibleSpec& spec) { return giveInteger(elementState(spec), state); },
            [&](IAccessible& object) {
                return object.get_accState(childVariant(CHILDID_SELF), state);
            });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (!action) {
            return E_POINTER;
        }
        *action = nullptr;
        return answer(
            child, [&] { return AccessibleObject::get_accDefaultAction(child, action); },
            [&](const AccessibleSpec& spec) {
                return spec.role == AccessibleRole::PushButton
                           ? giveText(toWide(kPressActionName), action)
                           : DISP_E_MEMBERNOTFOUND;
            },
            [&](IAccessible& object) {
                return object.get_accDefaultAction(childVariant(CHILDID_SELF), action);
            });
    }

    // The press is posted to the form: the call returns at once, before any
    // message box the confirm opens is answered.
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return answer(
            child, [&] { return AccessibleObject::accDoDefaultAction(child); },
            [&](const AccessibleSpec& spec) -> HRESULT {
                if (spec.role != AccessibleRole::PushButton) {
                    return DISP_E_MEMBERNOTFOUND;
                }
                const HWND form = window().elementWindow(ElementId::Form1);
                return PostMessageW(form, kAccessiblePressMessage, static_cast<WPARAM>(spec.id), 0)
                           ? S_OK
                           : E_FAIL;
            },
            [&](IAccessible& object) {
                return object.accDoDefaultAction(childVariant(CHILDID_SELF));
            });
    }

    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        if (!left || !top || !width || !height) {
            return E_POINTER;
        }
        *left = *top = *width = *height = 0;
        return answer(
            child, [&] { return AccessibleObject::accLocation(left, top, width, height, child); },
            [&](const AccessibleSpec& spec) {
                const RECT place = elementScreenRect(spec.id);
                *left = place.left;
                *top = place.top;
                *width = place.right - place.left;
                *height = place.bottom - place.top;
                return S_OK;
            },
            [&](IAccessible& object) {
                return object.accLocation(left, top, width, height, childVariant(CHILDID_SELF));
            });
    }

    // The element windows lie above everything painted; among the painted
    // elements the one highest in the stacking order that is visible there.
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* found) override {
        if (!found) {
            return E_POINTER;
        }
        found->vt = VT_EMPTY;
        if (!connected()) {
            return kGone;
        }
        POINT point{x, y};
        ScreenToClient(hwnd(), &point);
        RECT client{};
        GetClientRect(hwnd(), &client);
        if (!PtInRect(&client, point)) {
            return S_FALSE;
        }
        const HWND under = ChildWindowFromPointEx(hwnd(), point, CWP_SKIPINVISIBLE);
        for (const AccessibleSpec& spec : children_) {
            if (under != hwnd() && window().elementWindow(spec.id) == under) {
                return giveChild(spec.id, found);
            }
        }
        for (const ElementSpec& element : kLayout) {
            const LONG id = childId(element.id);
            if (id != CHILDID_SELF && !hasOwnWindow(element.id) &&
                !(elementState(children_[static_cast<std::size_t>(id - 1)]) &
                  STATE_SYSTEM_INVISIBLE) &&
                toPixels(element.rect, window().dpi()).contains(point.x, point.y)) {
                return giveChild(element.id, found);
            }
        }
        return giveInteger(CHILDID_SELF, found);
    }

    // Next and previous follow the reading order; the first and last child
    // are the surface's own. The surface's siblings are the system's to give.
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) {
            return E_POINTER;
        }
        end->vt = VT_EMPTY;
        const auto target = resolve(start);
        if (!target) {
            return connected() ? E_INVALIDARG : kGone;
        }
        const AccessibleSpec* from = *target;
        const auto position = from ? from - children_.data() : -1;
        switch (direction) {
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD:
            if (from || children_.empty()) {
                return S_FALSE; // simple children have none; element windows answer for theirs
            }
            return giveChild(
                direction == NAVDIR_FIRSTCHILD ? children_.front().id : children_.back().id, end);
        case NAVDIR_NEXT:
        case NAVDIR_PREVIOUS: {
            if (!from) {
                return AccessibleObject::accNavigate(direction, start, end);
            }
            const auto next = position + (direction == NAVDIR_NEXT ? 1 : -1);
            if (next < 0 || next >= static_cast<std::ptrdiff_t>(children_.size())) {
                return S_FALSE;
            }
            return giveChild(children_[static_cast<std::size_t>(next)].id, end);
        }
        case NAVDIR_UP:
        case NAVDIR_DOWN:
        case NAVDIR_LEFT:
        case NAVDIR_RIGHT:
            return from ? DISP_E_MEMBERNOTFOUND
                        : AccessibleObject::accNavigate(direction, start, end);
        default:
            return E_INVALIDARG;
        }
    }

    // Properties the painted elements do not have.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return textProperty(&IAccessible::get_accValue, child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return textProperty(&IAccessible::get_accDescription, child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return textProperty(&IAccessible::get_accHelp, child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return textProperty(&IAccessible::get_accKeyboardShortcut, child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        if (!file || !topic) {
            return E_POINTER;
        }
        *file = nullptr;
        *topic = 0;
        return answer(
            child, [&] { return AccessibleObject::get_accHelpTopic(file, child, topic); },
            [](const AccessibleSpec&) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible& object) {
                return object.get_accHelpTopic(file, childVariant(CHILDID_SELF), topic);
            });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return answer(
            child, [&] { return AccessibleObject::accSelect(flags, child); },
            [](const AccessibleSpec&) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible& object) {
                return object.accSelect(flags, childVariant(CHILDID_SELF));
            });
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return answer(
            child, [&] { return AccessibleObject::put_accValue(child, value); },
            [](const AccessibleSpec&) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible& object) {
                return object.put_accValue(childVariant(CHILDID_SELF), value);
            });
    }

private:
    // What a child id names: one of the children, or the surface itself
    // (nullptr); nothing for an id that names neither.
    std::optional<const AccessibleSpec*> resolve(const VARIANT& child) const {
        if (!connected() || child.vt != VT_I4 || child.lVal < 0 ||
            child.lVal > static_cast<LONG>(children_.size())) {
            return std::nullopt;
        }
        if (child.lVal == CHILDID_SELF) {
            return nullptr;
        }
        return &children_[static_cast<std::size_t>(child.lVal - 1)];
    }

    // Runs the answer for the surface itself, for a painted element, or for
    // an element window (its own object, asked about itself).
    template <class Self, class Painted, class OwnWindow>
    HRESULT answer(const VARIANT& child, Self self, Painted painted, OwnWindow ownWindow) const {
        const auto target = resolve(child);
        if (!target) {
            return connected() ? E_INVALIDARG : kGone;
        }
        const AccessibleSpec* spec = *target;
        if (!spec) {
            return self();
        }
        if (!hasOwnWindow(spec->id)) {
            return painted(*spec);
        }
        ComPointer<IDispatch> dispatch;
        ComPointer<IAccessible> object;
        if (FAILED(elementObject(spec->id, dispatch.put())) || !dispatch ||
            FAILED(dispatch->QueryInterface(IID_IAccessible,
                                            reinterpret_cast<void**>(object.put())))) {
            return E_FAIL;
        }
        return ownWindow(*object.get());
    }

    template <class Method> HRESULT textProperty(Method method, const VARIANT& child, BSTR* text) {
        if (!text) {
            return E_POINTER;
        }
        *text = nullptr;
        return answer(
            child, [&] { return delegate(method, child, text); },
            [](const AccessibleSpec&) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible& object) {
                return (object.*method)(childVariant(CHILDID_SELF), text);
            });
    }

    LONG childId(ElementId id) const { return childIdIn(children_, id); }

    // The lists and the panel are windows of their own and answer for
    // themselves; everything else the surface paints.
    bool hasOwnWindow(ElementId id) const { return window().elementWindow(id) != nullptr; }

    // An element window's own object; a painted element has none.
    HRESULT elementObject(ElementId id, IDispatch** object) const {
        const HWND element = window().elementWindow(id);
        if (!element) {
            return E_FAIL;
        }
        return runtime()->accessibleObjectFromWindow(element, static_cast<DWORD>(OBJID_CLIENT),
                                                     IID_IDispatch,
                                                     reinterpret_cast<void**>(object));
    }

    // A child as clients take it: an element window as its object, a painted
    // element by its child id.
    HRESULT giveChild(ElementId id, VARIANT* out) const {
        if (hasOwnWindow(id)) {
            IDispatch* object = nullptr;
            if (SUCCEEDED(elementObject(id, &object)) && object) {
                out->vt = VT_DISPATCH;
                out->pdispVal = object;
                return S_OK;
            }
        }
        return giveInteger(childId(id), out);
    }

    LONG surfaceRole() const {
        const AccessibleSpec* spec = findAccessible(surface_);
        return spec ? msaaRole(spec->role) : ROLE_SYSTEM_CLIENT;
    }

    // A painted element's name, from where the shared facts say it comes.
    std::wstring elementName(const AccessibleSpec& spec) const {
        switch (spec.name) {
        case AccessibleNameSource::Picture:
            return window().pictureName(spec.id);
        case AccessibleNameSource::LabelledBy: {
            const ElementSpec* element = findElement(spec.id);
            return element && element->look.labelledBy
                       ? readableLabelText(*element->look.labelledBy,
                                           window().labelText(*element->look.labelledBy))
                       : std::wstring();
        }
        case AccessibleNameSource::Title:
        case AccessibleNameSource::OwnText:
            break;
        }
        return readableLabelText(spec.id, window().labelText(spec.id));
    }

    LONG elementState(const AccessibleSpec& spec) const {
        LONG state = 0;
        // A graphic is seen only while it shows a picture.
        const bool shown = IsWindowVisible(hwnd()) && (spec.role != AccessibleRole::Graphic ||
                                                       !window().pictureName(spec.id).empty());
        if (!shown) {
            state |= STATE_SYSTEM_INVISIBLE;
        }
        if (spec.role == AccessibleRole::PushButton) {
            // Like a click, a press does nothing while a message box holds
            // the window disabled.
            if (!IsWindowEnabled(window().elementWindow(ElementId::Form1))) {
                state |= STATE_SYSTEM_UNAVAILABLE;
            }
        } else {
            state |= STATE_SYSTEM_READONLY;
        }
        return state;
    }

    // The element's rectangle at the window's current dpi, the part inside
    // the surface's client area, in screen pixels.
    RECT elementScreenRect(ElementId id) const {
        return visibleScreenRect(hwnd(), id, window().dpi());
    }

    ElementId surface_;
    Children children_;
};

// A list or its text field: the system's object, named by the list's label,
// and for the list itself in the list's role, its value the text it shows.
class LabelledAccessible final : public AccessibleObject {
public:
    LabelledAccessible(Connection connection, HWND window, ComPointer<IAccessible> standard,
                       ElementId label, AccessibleRole role, bool isList)
        : AccessibleObject(std::move(connection), window, std::move(standard)), label_(label),
          role_(role), isList_(isList) {}

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!isSelf(child) || !name) {
            return AccessibleObject::get_accName(child, name);
        }
        *name = nullptr;
        return connected() ? giveText(readableLabelText(label_, window().labelText(label_)), name)
                           : kGone;
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!isList_ || !isSelf(child) || !role) {
            return AccessibleObject::get_accRole(child, role);
        }
        role->vt = VT_EMPTY;
        return connected() ? giveInteger(msaaRole(role_), role) : kGone;
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!isList_ || !isSelf(child) || !value) {
            return AccessibleObject::get_accValue(child, value);
        }
        *value = nullptr;
        return connected() ? giveText(ownWindowText(hwnd()), value) : kGone;
    }

private:
    static bool isSelf(const VARIANT& child) {
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }

    ElementId label_;
    AccessibleRole role_;
    bool isList_;
};

// The picture area whose picture names it: where a result appears.
ElementId resultArea() {
    const auto area =
        std::ranges::find(kFormReadingOrder, AccessibleNameSource::Picture, &AccessibleSpec::name);
    return area != kFormReadingOrder.end() ? area->id : ElementId::Form1;
}

// The announcement of a result: an alert named by the announced words, over
// the result area, with no children and no action. Screen readers speak such
// an alert when it is raised, wherever the focus is.
class AnnouncementAccessible final : public AccessibleObject {
public:
    AnnouncementAccessible(Connection connection, HWND form, std::wstring words)
        : AccessibleObject(std::move(connection), form, {}), words_(std::move(words)) {}

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) {
            return E_POINTER;
        }
        *parent = nullptr;
        return connected()
                   ? runtime()->accessibleObjectFromWindow(hwnd(), static_cast<DWORD>(OBJID_CLIENT),
                                                           IID_IDispatch,
                                                           reinterpret_cast<void**>(parent))
                   : kGone;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return connected() ? S_OK : kGone;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        return connected() ? E_INVALIDARG : kGone;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return text(child, name, words_);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return integer(child, role, ROLE_SYSTEM_ALERT);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return integer(child, state, STATE_SYSTEM_READONLY);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return text(child, value, {});
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return text(child, description, {});
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return text(child, help, {});
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return text(child, keys, {});
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return text(child, action, {});
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return nothing(focus); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return nothing(selection);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        if (!left || !top || !width || !height) {
            return E_POINTER;
        }
        *left = *top = *width = *height = 0;
        if (const HRESULT refused = refusal(child); refused != S_OK) {
            return refused;
        }
        const RECT place = visibleScreenRect(hwnd(), resultArea(), window().dpi());
        *left = place.left;
        *top = place.top;
        *width = place.right - place.left;
        *height = place.bottom - place.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT start, VARIANT* end) override {
        if (const HRESULT result = nothing(end); result != S_OK) {
            return result;
        }
        const HRESULT refused = refusal(start);
        return refused == S_OK ? S_FALSE : refused;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long, long, VARIANT* found) override {
        const HRESULT result = nothing(found);
        return result == S_OK ? S_FALSE : result;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        const HRESULT refused = refusal(child);
        return refused == S_OK ? DISP_E_MEMBERNOTFOUND : refused;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT child) override {
        return accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR) override {
        return accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        if (!file || !topic) {
            return E_POINTER;
        }
        *file = nullptr;
        *topic = 0;
        return accDoDefaultAction(child);
    }

private:
    // Why a call about `child` is refused: the window is gone, or the child
    // is not the object itself (it has none); S_OK when it is answered.
    HRESULT refusal(const VARIANT& child) const {
        if (!connected()) {
            return kGone;
        }
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF ? S_OK : E_INVALIDARG;
    }
    HRESULT text(const VARIANT& child, BSTR* out, const std::wstring& value) const {
        if (!out) {
            return E_POINTER;
        }
        *out = nullptr;
        const HRESULT refused = refusal(child);
        return refused == S_OK ? giveText(value, out) : refused;
    }
    HRESULT integer(const VARIANT& child, VARIANT* out, LONG value) const {
        if (!out) {
            return E_POINTER;
        }
        out->vt = VT_EMPTY;
        const HRESULT refused = refusal(child);
        return refused == S_OK ? giveInteger(value, out) : refused;
    }
    HRESULT nothing(VARIANT* out) const {
        if (!out) {
            return E_POINTER;
        }
        out->vt = VT_EMPTY;
        return connected() ? S_OK : kGone;
    }

    std::wstring words_;
};

// The window's element as UI Automation raises a notification from it: the
// least a provider has to answer. It is hosted by the form's window, so UI
// Automation takes everything else about the element (name, control type,
// place) from the window's own element.
class AnnouncementProvider final : public IRawElementProviderSimple {
public:
    AnnouncementProvider(Connection connection, HWND form, const UiaFunctions& functions)
        : connection_(std::move(connection)), form_(form),
          hostProviderFromHwnd_(functions.hostProviderFromHwnd) {}
    virtual ~AnnouncementProvider() = default;
    AnnouncementProvider(const AnnouncementProvider&) = delete;
    AnnouncementProvider& operator=(const AnnouncementProvider&) = delete;

    // The interface's id from the header's declaration: the library that
    // defines IID_IRawElementProviderSimple brings two thousand others along.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (iid != IID_IUnknown && iid != __uuidof(IRawElementProviderSimple)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IRawElementProviderSimple*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // Served by this process, on the window's thread as COM's rules have it.
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (!options) {
            return E_POINTER;
        }
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                                ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override {
        if (!pattern) {
            return E_POINTER;
        }
        *pattern = nullptr;
        return gone() ? kElementGone : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* value) override {
        if (!value) {
            return E_POINTER;
        }
        value->vt = VT_EMPTY; // the host's element answers
        return gone() ? kElementGone : S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (!host) {
            return E_POINTER;
        }
        *host = nullptr;
        if (gone()) {
            return kElementGone;
        }
        return hostProviderFromHwnd_ ? hostProviderFromHwnd_(form_, host) : S_OK;
    }

private:
    bool gone() const { return *connection_ == nullptr; }

    Connection connection_;
    HWND form_;
    decltype(UiaFunctions::hostProviderFromHwnd) hostProviderFromHwnd_;
    ULONG references_ = 1;
};

// Hands a new object to the client that sent WM_GETOBJECT; the object lives
// on as long as the client holds it.
LRESULT handOut(AccessibleObject* object, WPARAM wParam) {
    if (!object) {
        return 0;
    }
    const LRESULT result =
        runtime()->lresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(object));
    object->Release();
    return result > 0 ? result : 0;
}

ComPointer<IAccessible> standardObject(HWND window) {
    ComPointer<IAccessible> standard;
    if (FAILED(runtime()->createStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                                    reinterpret_cast<void**>(standard.put())))) {
        standard.reset();
    }
    return standard;
}

} // namespace

LONG accessibleChildId(ElementId element) {
    const std::optional<int> place = readingPlace(element);
    return place ? static_cast<LONG>(*place) + 1 : CHILDID_SELF;
}

// ---- Answering requests ------------------------------------------------------

Accessibility::Accessibility(const AccessibleWindow& window)
    : window_(window), connection_(std::make_shared<const AccessibleWindow*>(&window)) {}

// Objects clients still hold answer no more; COM ends with the window.
Accessibility::~Accessibility() {
    *connection_ = nullptr;
    if (com_ == ComState::Initialised) {
        runtime()->coUninitialize();
    }
}

// The runtime loaded and COM initialised on this thread, on the first request.
bool Accessibility::ready() {
    if (com_ == ComState::NotYet) {
        const Runtime* functions = runtime();
        const HRESULT result =
            functions ? functions->coInitializeEx(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
        // A thread someone else made multithreaded serves as well; it is
        // theirs to uninitialise.
        com_ = SUCCEEDED(result)              ? ComState::Initialised
               : result == RPC_E_CHANGED_MODE ? ComState::Borrowed
                                              : ComState::Failed;
    }
    return com_ == ComState::Initialised || com_ == ComState::Borrowed;
}

LRESULT Accessibility::answerSurface(ElementId surface, WPARAM wParam, LPARAM lParam) {
    if (surface == ElementId::Form1 &&
        static_cast<DWORD>(lParam) == static_cast<DWORD>(kAnnouncementObjectId)) {
        return answerAnnouncement(wParam);
    }
    const HWND window = window_.elementWindow(surface);
    if (!asksForClient(lParam) || !window || !ready()) {
        return 0;
    }
    return handOut(new (std::nothrow)
                       SurfaceAccessible(connection_, window, standardObject(window), surface),
                   wParam);
}

void Accessibility::attachList(ElementId list) {
    const HWND combo = window_.elementWindow(list);
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    const auto data = reinterpret_cast<DWORD_PTR>(this);
    const auto id = static_cast<UINT_PTR>(list);
    SetWindowSubclass(combo, listProcedure, id, data);
    if (GetComboBoxInfo(combo, &parts) && parts.hwndItem) {
        SetWindowSubclass(parts.hwndItem, listProcedure, id, data);
    }
}

LRESULT CALLBACK Accessibility::listProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
    if (message == WM_GETOBJECT) {
        auto* self = reinterpret_cast<Accessibility*>(data);
        if (const LRESULT answer =
                self->answerList(window, static_cast<ElementId>(id), wParam, lParam)) {
            return answer;
        }
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, listProcedure, id);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT Accessibility::answerList(HWND window, ElementId list, WPARAM wParam, LPARAM lParam) {
    const ElementSpec* spec = findElement(list);
    const AccessibleSpec* exposed = findAccessible(list);
    if (!asksForClient(lParam) || !spec || !spec->look.labelledBy || !exposed ||
        exposed->name != AccessibleNameSource::LabelledBy || !ready()) {
        return 0;
    }
    ComPointer<IAccessible> standard = standardObject(window);
    if (!standard) {
        return 0;
    }
    const bool isList = window == window_.elementWindow(list);
    return handOut(new (std::nothrow)
                       LabelledAccessible(connection_, window, std::move(standard),
                                          *spec->look.labelledBy, exposed->role, isList),
                   wParam);
}

// Nothing to hand out before the first announcement.
LRESULT Accessibility::answerAnnouncement(WPARAM wParam) {
    const HWND form = window_.elementWindow(ElementId::Form1);
    if (announced_.empty() || !form || !ready()) {
        return 0;
    }
    return handOut(new (std::nothrow) AnnouncementAccessible(connection_, form, announced_),
                   wParam);
}

// ---- Notifications ---------------------------------------------------------------

void Accessibility::pictureChanged(ElementId area, bool shownBefore, bool shownAfter) const {
    const HWND surface = window_.elementWindow(accessibleSurface(area));
    const LONG child = accessibleChildId(area);
    if (!surface || child == CHILDID_SELF) {
        return;
    }
    if (shownAfter && !shownBefore) {
        NotifyWinEvent(EVENT_OBJECT_SHOW, surface, OBJID_CLIENT, child);
    } else if (shownBefore && !shownAfter) {
        NotifyWinEvent(EVENT_OBJECT_HIDE, surface, OBJID_CLIENT, child);
    }
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, surface, OBJID_CLIENT, child);
}

void Accessibility::textChanged(ElementId label) const {
    const HWND surface = window_.elementWindow(accessibleSurface(label));
    const LONG child = accessibleChildId(label);
    if (surface && child != CHILDID_SELF) {
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, surface, OBJID_CLIENT, child);
    }
}

void Accessibility::panelVisibilityChanged(ElementId panel, bool visible) const {
    if (const HWND window = window_.elementWindow(panel)) {
        NotifyWinEvent(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, window, OBJID_CLIENT,
                       CHILDID_SELF);
    }
}

// The words stay the announcement object's name until the next result, so
// that a screen reader that reads it a moment later still finds them.
void Accessibility::announce(const std::wstring& words) {
    const HWND form = window_.elementWindow(ElementId::Form1);
    if (words.empty() || !form) {
        return;
    }
    announced_ = words;
    NotifyWinEvent(EVENT_SYSTEM_ALERT, form, kAnnouncementObjectId, CHILDID_SELF);
    NotifyWinEvent(kLiveRegionChanged, form, kAnnouncementObjectId, CHILDID_SELF);
    notifyUiAutomation(words);
}

// Only once assistive technology has asked for the window: COM runs on this
// thread then, and a run without assistive technology never loads UI
// Automation. Nothing is raised where no client listens.
void Accessibility::notifyUiAutomation(const std::wstring& words) const {
    if (com_ != ComState::Initialised && com_ != ComState::Borrowed) {
        return;
    }
    const UiaFunctions& uia = uiaFunctions();
    if (!uia.raiseNotificationEvent || (uia.clientsAreListening && !uia.clientsAreListening())) {
        return;
    }
    ComPointer<IRawElementProviderSimple> provider;
    *provider.put() = new (std::nothrow)
        AnnouncementProvider(connection_, window_.elementWindow(ElementId::Form1), uia);
    const Runtime& functions = *runtime();
    const BSTR text = functions.sysAllocString(words.c_str());
    const BSTR activity = functions.sysAllocString(kAnnouncementActivity);
    if (provider && text && activity) {
        uia.raiseNotificationEvent(provider.get(), kAnnouncementKind, kAnnouncementProcessing, text,
                                   activity);
    }
    functions.sysFreeString(text);
    functions.sysFreeString(activity);
}

// ---- UI Automation, looked up on first use ----------------------------------------

namespace {

UiaFunctions lookUpUia() {
    // From the system folder only, like every library loaded at run time.
    const HMODULE core = loadSystemLibrary(L"uiautomationcore.dll");
    UiaFunctions functions;
    lookUp(core, "UiaClientsAreListening", functions.clientsAreListening);
    lookUp(core, "UiaHostProviderFromHwnd", functions.hostProviderFromHwnd);
    lookUp(core, "UiaRaiseNotificationEvent", functions.raiseNotificationEvent);
    return functions;
}

const UiaFunctions* uiaFunctionsForTests = nullptr;

} // namespace

const UiaFunctions& UiaFunctions::ofSystem() {
    static const UiaFunctions functions = lookUpUia();
    return functions;
}

void Accessibility::useUiaFunctionsForTests(const UiaFunctions* functions) {
    uiaFunctionsForTests = functions;
}

const UiaFunctions& Accessibility::uiaFunctions() {
    return uiaFunctionsForTests ? *uiaFunctionsForTests : UiaFunctions::ofSystem();
}

} // namespace brivana::window::win32
