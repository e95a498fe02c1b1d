// A test probe run beside Brivana in the same Wine prefix, reading the window
// through Microsoft Active Accessibility from another process, as a screen
// reader does.
//
//   accessibility_probe tree [TITLE]    prints the accessible tree of the
//       top-level window titled TITLE (default "Brivana"), one JSON object a
//       line: the window's client object, then each child in order, an object
//       child followed by its own children. Each line has the path of child
//       ids from the window, whether it is an object of its own or a simple
//       child, its name, role, state, value, default action and location in
//       screen pixels, and for a simple child what a hit test at the centre
//       of its location finds (its child id, "object" or null).
//   accessibility_probe press NAME [TITLE]    calls accDoDefaultAction on the
//       window's child named NAME and prints {"pressed": NAME, "result": HRESULT}
//       once the call has returned.
//   accessibility_probe watch SECONDS [TITLE]    prints {"watching": true} once
//       it listens, then for SECONDS each show, hide, name change, alert and
//       live-region change event the window's process raises, as a screen
//       reader's hook receives it:
//       {"event": "show", "window": "form"|"child"|"other", "object": ID, "child": ID}.
//       For an alert ("alert") and a live-region change ("live") it reads the
//       object the event names, as a screen reader does before it speaks,
//       through AccessibleObjectFromEvent, and adds its "name" and "role"
//       (null where it finds no object).
//
// Exit status: 0 when it did what it was asked, 1 when there is no such
// window, 2 when the window answers no accessible object, 3 when there is no
// child of that name, 4 when the press failed.
#include <windows.h>

#include <oleacc.h>

#include "probe_json.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using probe::jsonString;

std::string utf8(const wchar_t* text, int length) {
    return text && length > 0 ? probe::utf8({text, static_cast<std::size_t>(length)})
                              : std::string();
}

VARIANT childVariant(LONG id) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// A text property as JSON: the string, or null when the object has none.
template <class Getter> std::string textProperty(Getter get) {
    BSTR text = nullptr;
    const HRESULT result = get(&text);
    std::string json = "null";
    if (result == S_OK && text) {
        json = jsonString(utf8(text, static_cast<int>(SysStringLen(text))));
    }
    SysFreeString(text);
    return json;
}

std::string integerProperty(IAccessible* object, LONG id,
                            HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*)) {
    VARIANT value;
    VariantInit(&value);
    const HRESULT result = (object->*get)(childVariant(id), &value);
    std::string json = "null";
    if (result == S_OK && value.vt == VT_I4) {
        json = std::to_string(value.lVal);
    }
    VariantClear(&value);
    return json;
}

struct Location {
    bool known = false;
    long left = 0, top = 0, width = 0, height = 0;
};

Location locationOf(IAccessible* object, LONG id) {
    Location place;
    place.known = object->accLocation(&place.left, &place.top, &place.width, &place.height,
                                      childVariant(id)) == S_OK;
    return place;
}

// What a hit test at the centre of a location finds.
std::string hitAt(IAccessible* object, const Location& place) {
    if (!place.known || place.width <= 0 || place.height <= 0) {
        return "null";
    }
    VARIANT found;
    VariantInit(&found);
    const HRESULT result =
        object->accHitTest(place.left + place.width / 2, place.top + place.height / 2, &found);
    std::string json = "null";
    if (result == S_OK && found.vt == VT_I4) {
        json = std::to_string(found.lVal);
    } else if (result == S_OK && found.vt == VT_DISPATCH) {
        json = "\"object\"";
    }
    VariantClear(&found);
    return json;
}

std::string describe(IAccessible* object, LONG id, const std::string& path, bool isObject) {
    const VARIANT child = childVariant(id);
    const Location place = locationOf(object, id);
    std::string line =
        "{\"path\": " + jsonString(path) + ", \"object\": " + (isObject ? "true" : "false") +
        ", \"name\": " + textProperty([&](BSTR* out) { return object->get_accName(child, out); }) +
        ", \"role\": " + integerProperty(object, id, &IAccessible::get_accRole) +
        ", \"state\": " + integerProperty(object, id, &IAccessible::get_accState) +
        ", \"value\": " +
        textProperty([&](BSTR* out) { return object->get_accValue(child, out); }) +
        ", \"action\": " +
        textProperty([&](BSTR* out) { return object->get_accDefaultAction(child, out); });
    line += ", \"location\": ";
    line += place.known
                ? "[" + std::to_string(place.left) + ", " + std::to_string(place.top) + ", " +
                      std::to_string(place.width) + ", " + std::to_string(place.height) + "]"
                : "null";
    if (!isObject) {
        line += ", \"hit\": " + hitAt(object, place);
    }
    return line + "}";
}

// The children as AccessibleChildren gives them: a child id, or an object.
std::vector<VARIANT> childrenOf(IAccessible* object) {
    long count = 0;
    if (FAILED(object->get_accChildCount(&count)) || count <= 0) {
        return {};
    }
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long obtained = 0;
    if (FAILED(AccessibleChildren(object, 0, count, children.data(), &obtained))) {
        return {};
    }
    children.resize(static_cast<std::size_t>(obtained));
    return children;
}

void printTree(IAccessible* object, const std::string& path, int depth) {
    std::printf("%s\n", describe(object, CHILDID_SELF, path, true).c_str());
    std::fflush(stdout);
    const int kDeepest = 2; // the window, its element windows, their parts
    if (depth >= kDeepest) {
        return;
    }
    long index = 0;
    for (VARIANT& child : childrenOf(object)) {
        ++index;
        const std::string childPath =
            path.empty() ? std::to_string(index) : path + "/" + std::to_string(index);
        IAccessible* inner = nullptr;
        if (child.vt == VT_DISPATCH && child.pdispVal &&
            SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible,
                                                     reinterpret_cast<void**>(&inner)))) {
            printTree(inner, childPath, depth + 1);
            inner->Release();
        } else if (child.vt == VT_I4) {
            std::printf("%s\n", describe(object, child.lVal, childPath, false).c_str());
            std::fflush(stdout);
        }
        VariantClear(&child);
    }
}

// Presses the simple child named `name` and reports once the call returns.
int press(IAccessible* window, const std::wstring& name) {
    for (VARIANT& child : childrenOf(window)) {
        if (child.vt != VT_I4) {
            VariantClear(&child);
            continue;
        }
        BSTR childName = nullptr;
        const bool matches =
            window->get_accName(child, &childName) == S_OK && childName && name == childName;
        SysFreeString(childName);
        if (matches) {
            const HRESULT result = window->accDoDefaultAction(child);
            const std::string who = utf8(name.c_str(), static_cast<int>(name.size()));
            std::printf("{\"pressed\": %s, \"result\": %ld}\n", jsonString(who).c_str(),
                        static_cast<long>(result));
            std::fflush(stdout);
            return SUCCEEDED(result) ? 0 : 4;
        }
    }
    return 3;
}

HWND watched = nullptr;

// EVENT_OBJECT_LIVEREGIONCHANGED, which the headers name only for Windows 8.
constexpr DWORD kLiveRegionChanged = 0x8019;

// The name and role of the object an event names, as JSON members.
std::string announcedObject(HWND window, LONG object, LONG child) {
    IAccessible* found = nullptr;
    VARIANT id;
    VariantInit(&id);
    if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                         static_cast<DWORD>(child), &found, &id)) ||
        !found) {
        return ", \"name\": null, \"role\": null";
    }
    const LONG self = id.vt == VT_I4 ? id.lVal : CHILDID_SELF;
    const std::string name =
        textProperty([&](BSTR* out) { return found->get_accName(childVariant(self), out); });
    const std::string role = integerProperty(found, self, &IAccessible::get_accRole);
    found->Release();
    return ", \"name\": " + name + ", \"role\": " + role;
}

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                      DWORD) {
    const char* name = event == EVENT_OBJECT_SHOW         ? "show"
                       : event == EVENT_OBJECT_HIDE       ? "hide"
                       : event == EVENT_OBJECT_NAMECHANGE ? "name"
                       : event == EVENT_SYSTEM_ALERT      ? "alert"
                       : event == kLiveRegionChanged      ? "live"
                                                          : nullptr;
    if (!name) {
        return;
    }
    const bool announcing = event == EVENT_SYSTEM_ALERT || event == kLiveRegionChanged;
    const char* which = window == watched ? "form" : IsChild(watched, window) ? "child" : "other";
    const std::string read = announcing ? announcedObject(window, object, child) : std::string();
    std::printf("{\"event\": \"%s\", \"window\": \"%s\", \"object\": %ld, \"child\": %ld%s}\n",
                name, which, static_cast<long>(object), static_cast<long>(child), read.c_str());
    std::fflush(stdout);
}

// Listens to the window's process for `seconds`, out of its context, as
// screen readers do: the events arrive through this thread's messages. The
// alert is a system event, numbered apart from the object events.
int watch(HWND top, double seconds) {
    watched = top;
    DWORD process = 0;
    GetWindowThreadProcessId(top, &process);
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_SHOW, kLiveRegionChanged, nullptr,
                                               onEvent, process, 0, WINEVENT_OUTOFCONTEXT);
    const HWINEVENTHOOK alertHook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr,
                                                    onEvent, process, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook || !alertHook) {
        return 5;
    }
    std::puts("{\"watching\": true}");
    std::fflush(stdout);
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    UnhookWinEvent(hook);
    UnhookWinEvent(alertHook);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"tree";
    const bool pressing = command == L"press";
    const bool watching = command == L"watch";
    if ((command != L"tree" && !pressing && !watching) || ((pressing || watching) && argc < 3)) {
        std::fputs("usage: accessibility_probe tree [TITLE] | press NAME [TITLE] | watch SECONDS "
                   "[TITLE]\n",
                   stderr);
        return 64;
    }
    const int titleArgument = pressing || watching ? 3 : 2;
    const wchar_t* title = argc > titleArgument ? argv[titleArgument] : L"Brivana";
    const HWND top = FindWindowW(nullptr, title);
    if (!top) {
        std::fputs("{\"found\": false}\n", stdout);
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (watching) {
        const int status = watch(top, _wtof(argv[2]));
        CoUninitialize();
        return status;
    }
    IAccessible* window = nullptr;
    int status = 2;
    if (SUCCEEDED(AccessibleObjectFromWindow(top, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&window))) &&
        window) {
        if (pressing) {
            status = press(window, argv[2]);
        } else {
            printTree(window, "", 0);
            status = 0;
        }
        window->Release();
    }
    CoUninitialize();
    return status;
}
