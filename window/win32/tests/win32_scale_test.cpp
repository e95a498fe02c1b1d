// The Win32 backend at 120, 144 and 192 dpi as well as 96: the system's
// sizes at a dpi with and without the calls of newer systems, every text in
// the font chosen at each dpi against its rectangle, and the window moved to
// a monitor of another scale (WM_DPICHANGED, sent here as the system would:
// Wine has one dpi and never sends it), with its icons and outlines.
#include "window/win32/dpi.h"
#include "window/win32/fonts.h"
#include "window/win32/tests/win32_test_support.h"
#include "window/win32/win32_toolkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace brivana::window::win32 {
namespace {

using namespace testing_support;

constexpr int kScales[] = {96, 120, 144, 192};

std::string narrow(const std::wstring& text) {
    std::string result;
    for (const wchar_t character : text) {
        result += character < 128 ? static_cast<char>(character) : '?';
    }
    return result;
}

// ---- The system's sizes -------------------------------------------------------------

// Windows 7 has none of the per-monitor calls: the same answers come from
// the calls it has.
TEST(DpiFunctions, SystemSizesWithAndWithoutTheCallsOfNewerSystems) {
    const DpiFunctions none;
    struct Case {
        int dpi;
        int cursor;
    };
    const Case cases[] = {{96, 32}, {144, 48}, {192, 64}};
    for (const DpiFunctions* functions : {&DpiFunctions::ofSystem(), &none}) {
        SCOPED_TRACE(functions == &none ? "without them" : "with the system's");
        for (const Case& expected : cases) {
            EXPECT_EQ(systemMetric(SM_CXCURSOR, expected.dpi, *functions), expected.cursor)
                << expected.dpi << " dpi";
            EXPECT_EQ(systemMetric(SM_CYCURSOR, expected.dpi, *functions), expected.cursor)
                << expected.dpi << " dpi";
        }
        constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        RECT classic{0, 0, 268, 326};
        AdjustWindowRectEx(&classic, kStyle, FALSE, 0);
        const RECT frame = frameAround({268, 326}, kStyle, 0, systemDpi(), *functions);
        EXPECT_EQ(frame.left, classic.left);
        EXPECT_EQ(frame.top, classic.top);
        EXPECT_EQ(frame.right, classic.right);
        EXPECT_EQ(frame.bottom, classic.bottom);
        const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                            nullptr, nullptr, nullptr);
        EXPECT_EQ(windowDpi(window, *functions), systemDpi());
        DestroyWindow(window);
    }
}

// ---- Fonts ----------------------------------------------------------------------------

// Every text a label shows, in the font chosen for it at each dpi, fits its
// rectangle on one line, and the font has every character of it ("à"
// included).
TEST(LayoutFonts, EveryTextFitsItsRectangleOnOneLineWithEveryCharacterAtEveryDpi) {
    struct Case {
        ElementId label;
        std::wstring text;
    };
    const Case cases[] = {
        {ElementId::Label1, L"Et\u00e0 del Concepimento"},
        {ElementId::Label2, L"Mese del Concepimento"},
        {ElementId::Label3, L"CONFERMA"},
        {ElementId::Label4, L"Inserire un Et\u00e0 compresa fra i 18 e i 45 anni!"},
        {ElementId::Label4, L"Scegliere un Mese dall'elenco"},
        {ElementId::Label5, toWide(kCreditLine)},
        {ElementId::Label6, L"Premi ENTER"},
    };
    const HDC dc = CreateCompatibleDC(nullptr);
    for (const int dpi : kScales) {
        for (const Case& expected : cases) {
            const std::wstring& text = expected.text;
            SCOPED_TRACE(testing::Message() << dpi << " dpi, \"" << narrow(text) << "\"");
            const ElementSpec* spec = findElement(expected.label);
            ASSERT_NE(spec, nullptr);
            const FontSpec wanted = spec->look.font.value_or(kForm.font);
            const GdiObject<HFONT> font = createLayoutFont(wanted, dpi);
            const Selection selected(dc, font.get());

            LOGFONTW made{};
            GetObjectW(font.get(), sizeof made, &made);
            EXPECT_EQ(made.lfHeight, -std::lround(wanted.points * dpi / 72.0));
            EXPECT_EQ(made.lfCharSet, DEFAULT_CHARSET);

            const int width = pixelsAt(spec->rect.right(), dpi) - pixelsAt(spec->rect.left, dpi);
            const int height = pixelsAt(spec->rect.bottom(), dpi) - pixelsAt(spec->rect.top, dpi);
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            RECT needed{0, 0, width, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            EXPECT_LE(needed.right, width) << "too wide";
            EXPECT_EQ(needed.bottom, metrics.tmHeight) << "more than one line";
            EXPECT_LE(needed.bottom, height) << "too high";

            std::vector<WORD> glyphs(text.size());
            GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                             GGI_MARK_NONEXISTING_GLYPHS);
            for (std::size_t index = 0; index < glyphs.size(); ++index) {
                EXPECT_NE(glyphs[index], 0xFFFF)
                    << "no glyph for character " << static_cast<int>(text[index]);
            }
        }
    }
    DeleteDC(dc);
}

// ---- A window opened on a monitor of another scale ------------------------------------

UINT WINAPI monitorAt144Dpi(HWND) {
    return 144;
}

// The system's calls, but for the window's dpi: that of a monitor at 150 %.
DpiFunctions onMonitorAt144Dpi() {
    DpiFunctions functions = DpiFunctions::ofSystem();
    functions.dpiForWindow = monitorAt144Dpi;
    return functions;
}

TEST(OpeningOnAMonitorOfAnotherScale, WindowIsLaidOutAtItsDpiAndCentred) {
    if (systemDpi() == 144) {
        GTEST_SKIP() << "the monitor's dpi is the system's";
    }
    const DpiFunctions functions = onMonitorAt144Dpi();
    Win32Toolkit toolkit(GetModuleHandleW(nullptr), systemColourMode, functions);
    const HWND form = toolkit.window();
    EXPECT_EQ(toolkit.dpi(), 144);
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, pixelsAt(4020, 144));
    EXPECT_EQ(client.bottom, pixelsAt(4890, 144));
    const RECT list = placeInClient(toolkit.elementWindow(ElementId::Combo2), form);
    EXPECT_EQ(list.left, pixelsAt(2640, 144));
    EXPECT_EQ(list.bottom, pixelsAt(840 + 315, 144));

    RECT frame{};
    RECT work{};
    GetWindowRect(form, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR(frame.left + frame.right, work.left + work.right, 1) << "not centred";
    EXPECT_NEAR(frame.top + frame.bottom, work.top + work.bottom, 1) << "not centred";

    // The background scaled with the layout: 40 pixels down at 96 dpi, in
    // the orange band, lies 60 pixels down here; unscaled, the lace edge
    // below the band would lie there.
    const Snapshot shot(form);
    const Colour orange{255, 189, 131};
    EXPECT_TRUE(closeTo(shot.at(10, 60), orange, 16)) << describe(shot.at(10, 60));
}

// ---- A change of dpi ------------------------------------------------------------------

class DpiChange : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(0, 0);
        toolkit_.start(actions_);
        pumpMessages();
    }

    HWND form() const { return toolkit_.window(); }
    int pixels(int twips) const { return pixelsAt(twips, toolkit_.dpi()); }

    // The rectangle the system would suggest for `dpi`: the window around a
    // client area of the layout's size there, near the work area's corner.
    RECT suggestedRect(int dpi) const {
        constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        RECT frame = frameAround({pixelsAt(4020, dpi), pixelsAt(4890, dpi)}, kStyle, 0, dpi);
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        OffsetRect(&frame, work.left + 10 - frame.left, work.top + 10 - frame.top);
        return frame;
    }

    void changeDpi(int dpi) {
        RECT suggested = suggestedRect(dpi);
        SendMessageW(form(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT placed{};
        GetWindowRect(form(), &placed);
        EXPECT_EQ(placed.left, suggested.left) << "not in the suggested place";
        EXPECT_EQ(placed.top, suggested.top) << "not in the suggested place";
        pumpMessages();
    }

    void moveTo(int leftTwips, int topTwips) {
        SendMessageW(form(), WM_MOUSEMOVE, 0, MAKELPARAM(pixels(leftTwips), pixels(topTwips)));
    }

    HCURSOR cursorOverForm() {
        SendMessageW(form(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    }

    Win32Toolkit toolkit_{GetModuleHandleW(nullptr)};
    MainWindow actions_{toolkit_};
};

int fontHeight(HWND window) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW made{};
    GetObjectW(font, sizeof made, &made);
    return made.lfHeight;
}

int droppedHeight(HWND list) {
    RECT dropped{};
    SendMessageW(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    return dropped.bottom - dropped.top;
}

TEST_F(DpiChange, WindowSizeElementWindowsAndFontsFollowTheNewDpi) {
    struct Place {
        ElementId id;
        RECT twips; // left, top, right, bottom
    };
    const Place places[] = {
        {ElementId::Combo1, {2640, 240, 2640 + 615, 240 + 315}},
        {ElementId::Combo2, {2640, 840, 2640 + 1095, 840 + 315}},
        {ElementId::Command1, {1200, 2880, 1200 + 1455, 2880 + 375}},
        {ElementId::Frame1, {120, 2400, 120 + 3855, 2400 + 975}},
    };
    const int startDpi = toolkit_.dpi();
    const HWND ageList = toolkit_.elementWindow(ElementId::Combo1);
    const int startDropped = droppedHeight(ageList);
    for (const int dpi : {120, 144, 192, startDpi}) {
        SCOPED_TRACE(testing::Message() << "to " << dpi << " dpi");
        changeDpi(dpi);
        EXPECT_EQ(toolkit_.dpi(), dpi);
        RECT client{};
        GetClientRect(form(), &client);
        EXPECT_EQ(client.right, pixels(4020));
        EXPECT_EQ(client.bottom, pixels(4890));
        for (const Place& expected : places) {
            SCOPED_TRACE(testing::Message() << "element " << static_cast<int>(expected.id));
            const RECT place = placeInClient(toolkit_.elementWindow(expected.id), form());
            EXPECT_EQ(place.left, pixels(expected.twips.left));
            EXPECT_EQ(place.top, pixels(expected.twips.top));
            EXPECT_EQ(place.right, pixels(expected.twips.right));
            EXPECT_EQ(place.bottom, pixels(expected.twips.bottom));
        }
        // The window's font, 8.25 points, is the lists' and the button's.
        const int fontPixels = -std::lround(8.25 * dpi / 72.0);
        EXPECT_EQ(fontHeight(ageList), fontPixels);
        EXPECT_EQ(fontHeight(toolkit_.elementWindow(ElementId::Combo2)), fontPixels);
        EXPECT_EQ(fontHeight(toolkit_.elementWindow(ElementId::Command1)), fontPixels);
        // The open list keeps its height in twips, give or take the closed
        // field's, which follows the font.
        const double openHeight = static_cast<double>(startDropped) * dpi / startDpi;
        EXPECT_NEAR(droppedHeight(ageList), openHeight, openHeight * 0.05);
    }
}

// The title bar's icons, on the window and on its class, at the system's
// icon sizes for each dpi: 32 and 16 pixels at 96 dpi, scaled with it.
TEST_F(DpiChange, TitleBarIconsAreLoadedAgainAtTheNewDpi) {
    struct Case {
        int dpi;
        int big;
        int small;
    };
    const auto sizeOf = [](HICON icon) {
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info)) {
            return -1;
        }
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof mask, &mask);
        DeleteObject(info.hbmMask);
        if (info.hbmColor) {
            DeleteObject(info.hbmColor);
        }
        return static_cast<int>(mask.bmWidth);
    };
    for (const Case expected :
         {Case{120, 40, 20}, Case{144, 48, 24}, Case{192, 64, 32}, Case{96, 32, 16}}) {
        SCOPED_TRACE(testing::Message() << expected.dpi << " dpi");
        changeDpi(expected.dpi);
        const auto windowIcon = [this](WPARAM which) {
            return reinterpret_cast<HICON>(SendMessageW(form(), WM_GETICON, which, 0));
        };
        const auto classIcon = [this](int which) {
            return reinterpret_cast<HICON>(GetClassLongPtrW(form(), which));
        };
        EXPECT_EQ(sizeOf(windowIcon(ICON_BIG)), expected.big);
        EXPECT_EQ(sizeOf(windowIcon(ICON_SMALL)), expected.small);
        EXPECT_EQ(sizeOf(classIcon(GCLP_HICON)), expected.big);
        EXPECT_EQ(sizeOf(classIcon(GCLP_HICONSM)), expected.small);
    }
}

// Rectangle outlines are one pixel wide per 96 dpi, rounded: 1 pixel at 96
// and 120 dpi, 2 at 144 (1.5 rounded) and 192. Read across the top band's
// top and left edges, into the orange band inside.
TEST_F(DpiChange, OutlinesAreOnePixelWidePerNinetySixDpi) {
    struct Case {
        int dpi;
        int width;
    };
    struct Edge {
        const char* what;
        int leftTwips; // where the reading starts, on the edge
        int topTwips;
        int acrossX; // the step into the band, in pixels
        int acrossY;
    };
    const Edge edges[] = {{"the top edge", 2000, 0, 0, 1}, {"the left edge", 0, 120, 1, 0}};
    const Colour black{0, 0, 0};
    for (const Case expected : {Case{96, 1}, Case{120, 1}, Case{144, 2}, Case{192, 2}}) {
        SCOPED_TRACE(testing::Message() << expected.dpi << " dpi");
        changeDpi(expected.dpi);
        const Snapshot shot(form());
        for (const Edge& edge : edges) {
            SCOPED_TRACE(edge.what);
            const auto at = [&](int step) {
                return shot.at(pixels(edge.leftTwips) + step * edge.acrossX,
                               pixels(edge.topTwips) + step * edge.acrossY);
            };
            for (int step = 0; step < expected.width; ++step) {
                EXPECT_TRUE(closeTo(at(step), black, 16))
                    << "pixel " << step << " into the band: " << describe(at(step));
            }
            EXPECT_FALSE(closeTo(at(expected.width), black, 40))
                << "the outline is wider: " << describe(at(expected.width));
        }
    }
}

// Point (x, y) of the 96-dpi window, read at the centre of where it lies in a
// window drawn at `dpi`.
Colour atDesignPixel(const Snapshot& shot, int x, int y, int dpi) {
    const double scale = dpi / 96.0;
    return shot.at(static_cast<int>((x + 0.5) * scale), static_cast<int>((y + 0.5) * scale));
}

// The regions of the 96-dpi window where no text, list or outline lies: the
// bands and the empty result area, in 96-dpi pixels (left, top, right, bottom).
struct Region {
    const char* what;
    RECT pixels;
};
constexpr Region kBackgroundRegions[] = {
    {"the orange band above the labels", {1, 1, 266, 16}},
    {"the lace edge between the label rows", {1, 38, 170, 55}},
    {"the dotted field right of CONFERMA", {100, 80, 266, 103}},
    {"the empty result area", {2, 106, 266, 295}},
    {"the bottom band beside the credit line", {1, 299, 15, 325}},
};

// The mean difference per channel between the 96-dpi window and the one at
// `dpi` over a region.
double regionDifference(const Snapshot& design, const Snapshot& scaled, int dpi, RECT region) {
    double total = 0;
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            const Colour expected = design.at(x, y);
            const Colour seen = atDesignPixel(scaled, x, y, dpi);
            total += std::abs(seen.red - expected.red) + std::abs(seen.green - expected.green) +
                     std::abs(seen.blue - expected.blue);
            count += 3;
        }
    }
    return count ? total / count : 255;
}

TEST_F(DpiChange, BackgroundIsScaledWithTheLayout) {
    if (toolkit_.dpi() != 96) {
        GTEST_SKIP() << "compares with the window at 96 dpi";
    }
    const Snapshot design(form());
    for (const int dpi : {120, 144, 192}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        changeDpi(dpi);
        const Snapshot scaled(form());
        for (const Region& region : kBackgroundRegions) {
            // A smoothly enlarged picture read back at the centres of the
            // 96-dpi pixels differs from them only along the dots' edges.
            EXPECT_LT(regionDifference(design, scaled, dpi, region.pixels), 6) << region.what;
        }
    }
    changeDpi(96);
    EXPECT_EQ(Snapshot(form()).pixels(), design.pixels()) << "not as at the start";
}

TEST_F(DpiChange, HandCursorIsTheSystemsCursorSizeAtTheNewDpi) {
    struct Case {
        int dpi;
        int size;
    };
    // The system's cursor sizes at these dpi, the hot spot at the tip of the
    // index finger, (12, 1) at 32 x 32, scaled with it.
    for (const Case expected : {Case{144, 48}, Case{192, 64}, Case{96, 32}}) {
        SCOPED_TRACE(testing::Message() << expected.dpi << " dpi");
        moveTo(720, 1440); // the hand over CONFERMA
        changeDpi(expected.dpi);
        for (const bool movedAgain : {false, true}) {
            SCOPED_TRACE(movedAgain ? "after a new movement" : "the hand already shown");
            if (movedAgain) {
                moveTo(700, 1400);
            }
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(cursorOverForm(), &info));
            BITMAP mask{};
            GetObjectW(info.hbmMask, sizeof mask, &mask);
            EXPECT_EQ(mask.bmWidth, expected.size);
            EXPECT_NEAR(info.xHotspot, 12.0 * expected.size / 32, 1);
            EXPECT_NEAR(info.yHotspot, 1.0 * expected.size / 32, 1);
            DeleteObject(info.hbmMask);
            if (info.hbmColor) {
                DeleteObject(info.hbmColor);
            }
        }
        moveTo(2000, 3000); // the arrow again over the result area
    }
}

} // namespace
} // namespace brivana::window::win32
