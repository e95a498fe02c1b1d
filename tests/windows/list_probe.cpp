// A test probe run beside Brivana in the same Wine prefix: finds the
// top-level window with the title given on the command line (default
// "Brivana") and prints, as one JSON object on standard output, every child
// window with its class, text, visibility, style and rectangle in the window's
// client coordinates; for drop-down lists also the selected index and the
// entries, for static controls whether they show an icon.
// It reads through window messages, which the system carries across
// processes (GetWindowText would only return a stored caption).
//
// Exit status: 0 when the window was found, 1 when it was not.
#include <windows.h>

#include "probe_json.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using probe::jsonString;

// The window's text as its owner answers WM_GETTEXT.
std::wstring windowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(copied);
    return text;
}

std::wstring className(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::vector<std::wstring> comboEntries(HWND combo) {
    std::vector<std::wstring> entries;
    const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
        std::wstring entry(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
        const auto copied =
            SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry.data()));
        entry.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
        entries.push_back(entry);
    }
    return entries;
}

struct Probe {
    HWND top = nullptr;
    HWND focus = nullptr;
    std::string children;
};

BOOL CALLBACK describeChild(HWND child, LPARAM data) {
    auto& probe = *reinterpret_cast<Probe*>(data);
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, probe.top, reinterpret_cast<POINT*>(&rect), 2);
    const std::wstring kind = className(child);

    std::string entry = "{\"class\": " + jsonString(kind) +
                        ", \"text\": " + jsonString(windowText(child)) +
                        ", \"visible\": " + (IsWindowVisible(child) ? "true" : "false") +
                        ", \"focus\": " + (child == probe.focus ? "true" : "false") +
                        ", \"id\": " + std::to_string(GetDlgCtrlID(child)) +
                        ", \"style\": " + std::to_string(GetWindowLongW(child, GWL_STYLE)) +
                        ", \"rect\": [" + std::to_string(rect.left) + ", " +
                        std::to_string(rect.top) + ", " + std::to_string(rect.right - rect.left) +
                        ", " + std::to_string(rect.bottom - rect.top) + "]";
    if (lstrcmpiW(kind.c_str(), L"Static") == 0) {
        const bool hasIcon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
        entry += std::string(", \"icon\": ") + (hasIcon ? "true" : "false");
    }
    if (lstrcmpiW(kind.c_str(), L"ComboBox") == 0) {
        entry += ", \"selection\": " + std::to_string(SendMessageW(child, CB_GETCURSEL, 0, 0));
        entry += ", \"entries\": [";
        const auto entries = comboEntries(child);
        for (std::size_t index = 0; index < entries.size(); ++index) {
            entry += (index ? ", " : "") + jsonString(entries[index]);
        }
        entry += "]";
    }
    entry += "}";
    probe.children += (probe.children.empty() ? "" : ", ") + entry;
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* title = argc > 1 ? argv[1] : L"Brivana";
    Probe probe;
    probe.top = FindWindowW(nullptr, title);
    if (!probe.top) {
        std::fputs("{\"found\": false}\n", stdout);
        return 1;
    }
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(probe.top, nullptr), &thread)) {
        probe.focus = thread.hwndFocus;
    }
    EnumChildWindows(probe.top, describeChild, reinterpret_cast<LPARAM>(&probe));

    RECT client{};
    GetClientRect(probe.top, &client);
    const std::string output = "{\"found\": true, \"client\": [" + std::to_string(client.right) +
                               ", " + std::to_string(client.bottom) + "], \"children\": [" +
                               probe.children + "]}\n";
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
