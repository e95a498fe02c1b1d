// What the Windows program does before its window shows: each step that makes
// the window failing in turn (the failure reported in Italian, everything
// made before it released, no window left), the DLL search limited to the
// system folder, and the background picture carried ready to draw.
#include "window/win32/background_picture.h"
#include "window/win32/tests/win32_test_support.h"
#include "window/win32/win32_toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace brivana::window::win32 {
namespace {

using namespace testing_support;

HINSTANCE programModule() {
    return GetModuleHandleW(nullptr);
}

std::wstring classNameOf(HWND window) {
    wchar_t name[256]{};
    GetClassNameW(window, name, 256);
    return name;
}

std::string narrow(std::wstring_view text) {
    std::string result;
    for (const wchar_t character : text) {
        result += character < 0x80 ? static_cast<char>(character) : '?';
    }
    return result;
}

// The window classes a toolkit registers: the form's and the panel's.
std::vector<std::wstring> toolkitClasses() {
    const Win32Toolkit toolkit(programModule());
    return {classNameOf(toolkit.window()), classNameOf(toolkit.elementWindow(ElementId::Frame1))};
}

// ---- A step of the creation failing -------------------------------------------------

struct FailureCase {
    const char* name;
    CreationStep step;
    const wchar_t* saysWhat; // the words of the message that name what failed
};

void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

class CreationFailure : public testing::TestWithParam<FailureCase> {};

// Fonts, window classes, form, element windows.
INSTANTIATE_TEST_SUITE_P(
    EachStep, CreationFailure,
    testing::Values(FailureCase{"Fonts", CreationStep::Fonts, L"caratteri"},
                    FailureCase{"WindowClasses", CreationStep::WindowClasses,
                                L"preparare la finestra"},
                    FailureCase{"Form", CreationStep::Form, L"creare la finestra"},
                    FailureCase{"ElementWindows", CreationStep::ElementWindows, L"elenchi"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_P(CreationFailure, IsReportedInItalianAndLeavesNoWindowOrClassBehind) {
    const std::vector<std::wstring> classes = toolkitClasses();
    const FailingStep failing(GetParam().step);
    const Win32Toolkit toolkit(programModule());

    const std::wstring_view message = toolkit.creationFailure();
    SCOPED_TRACE(narrow(message));
    EXPECT_EQ(message.rfind(L"Impossibile avviare Brivana: ", 0), 0U);
    EXPECT_NE(message.find(GetParam().saysWhat), std::wstring_view::npos);

    EXPECT_EQ(toolkit.window(), nullptr);
    for (const ElementId id :
         {ElementId::Combo1, ElementId::Combo2, ElementId::Command1, ElementId::Frame1}) {
        EXPECT_EQ(toolkit.elementWindow(id), nullptr) << static_cast<int>(id);
    }
    for (const std::wstring& name : classes) {
        SCOPED_TRACE(narrow(name));
        EXPECT_EQ(FindWindowW(name.c_str(), nullptr), nullptr) << "a window remains";
        WNDCLASSEXW registered{};
        registered.cbSize = sizeof registered;
        EXPECT_FALSE(GetClassInfoExW(programModule(), name.c_str(), &registered))
            << "the class remains registered";
    }
}

// The failed toolkits are kept: what one still held after failing (fonts,
// the background, icons) would add up.
TEST_P(CreationFailure, HoldsNoObjectsOnceItHasFailed) {
    const FailingStep failing(GetParam().step);
    std::vector<std::unique_ptr<Win32Toolkit>> failed;
    EXPECT_TRUE(leavesNoObjectsBehind(60, [&failed] {
        failed.push_back(std::make_unique<Win32Toolkit>(programModule()));
        EXPECT_FALSE(failed.back()->creationFailure().empty());
    }));
}

TEST(Win32BackendCreation, EveryStepSaysSomethingOfItsOwn) {
    std::vector<std::wstring> messages;
    for (const CreationStep step : {CreationStep::Fonts, CreationStep::WindowClasses,
                                    CreationStep::Form, CreationStep::ElementWindows}) {
        const FailingStep failing(step);
        messages.emplace_back(Win32Toolkit(programModule()).creationFailure());
    }
    for (std::size_t first = 0; first < messages.size(); ++first) {
        for (std::size_t second = first + 1; second < messages.size(); ++second) {
            EXPECT_NE(messages[first], messages[second]) << first << " and " << second;
        }
    }
}

TEST(Win32BackendCreation, AWindowIsMadeAgainOnceNoStepFails) {
    {
        const FailingStep failing(CreationStep::ElementWindows);
        const Win32Toolkit failed(programModule());
        ASSERT_FALSE(failed.creationFailure().empty());
    }
    const Win32Toolkit toolkit(programModule());
    EXPECT_TRUE(toolkit.creationFailure().empty());
    EXPECT_NE(toolkit.window(), nullptr);
    EXPECT_NE(toolkit.elementWindow(ElementId::Combo2), nullptr);
}

// Without a paint buffer the window is still made; how it paints then, the
// painting tests show.
TEST(Win32BackendCreation, AMissingPaintBufferIsNoReasonToGiveUp) {
    const FailingStep failing(CreationStep::PaintBuffer);
    const Win32Toolkit toolkit(programModule());
    EXPECT_TRUE(toolkit.creationFailure().empty());
    EXPECT_NE(toolkit.window(), nullptr);
}

// ---- Where DLLs are loaded from ------------------------------------------------------

// brivana_search_probe.dll lies beside this test program, as a planted DLL
// would lie beside a downloaded Brivana.exe.
TEST(Win32BackendDllSearch, ADllBesideTheProgramIsNoLongerFoundByName) {
    constexpr wchar_t kBesideTheProgram[] = L"brivana_search_probe.dll";
    const HMODULE before = LoadLibraryW(kBesideTheProgram);
    ASSERT_NE(before, nullptr) << "the probe DLL is not beside the test program";
    FreeLibrary(before);

    EXPECT_TRUE(limitDllSearchToSystemFolder());
    const HMODULE after = LoadLibraryW(kBesideTheProgram);
    EXPECT_EQ(after, nullptr);
    if (after) {
        FreeLibrary(after);
    }
    EXPECT_NE(LoadLibraryW(L"version.dll"), nullptr) << "the system folder is searched";

    // The usual search again, for the tests that follow.
    const auto setDefaultDllDirectories = systemFunction<BOOL WINAPI(DWORD)>(
        GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    ASSERT_NE(setDefaultDllDirectories, nullptr);
    setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

// ---- The background picture ----------------------------------------------------------

// Its top-left 268 x 326 pixels, the right way up: the light-orange band
// (255, 189, 131) along the top, the white dotted field below the lace, and
// the flower's pink petals along the right edge from about 165 pixels down.
TEST(Win32BackendBackground, IsTheWindowsCornerOfThePictureTheRightWayUp) {
    const GdiObject<HBITMAP> background = loadVisibleBackground(programModule());
    ASSERT_NE(background, nullptr);
    BITMAP size{};
    ASSERT_TRUE(GetObjectW(background.get(), sizeof size, &size));
    EXPECT_EQ(size.bmWidth, 268);
    EXPECT_EQ(size.bmHeight, 326);

    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, background.get());
    const auto looksLike = [dc](int x, int y, int red, int green, int blue, int tolerance) {
        const COLORREF seen = GetPixel(dc, x, y);
        return std::abs(GetRValue(seen) - red) <= tolerance &&
               std::abs(GetGValue(seen) - green) <= tolerance &&
               std::abs(GetBValue(seen) - blue) <= tolerance;
    };
    EXPECT_TRUE(looksLike(10, 10, 255, 189, 131, 8)) << "top band";
    EXPECT_TRUE(looksLike(250, 30, 255, 189, 131, 8)) << "top band";
    int white = 0;
    int pink = 0;
    for (int y = 80; y < 140; ++y) {
        white += looksLike(20, y, 255, 255, 255, 10) ? 1 : 0;
    }
    for (int y = 200; y < 280; ++y) {
        const COLORREF seen = GetPixel(dc, 262, y);
        pink += GetRValue(seen) > 200 && GetGValue(seen) < 190 && GetBValue(seen) > 110 ? 1 : 0;
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    EXPECT_GT(white, 30) << "the field below the band";
    EXPECT_GT(pink, 30) << "the petals along the right edge";
}

} // namespace
} // namespace brivana::window::win32
