// The Win32 backend with the real actions bound, driven through the window
// messages the system would send: the window's shape, the lists' index rule,
// clicks (the second of a double click included), the keyboard, warnings,
// pictures, the cursor and what the form paints. Expected places and colours
// are the window design's own numbers, written out here.
#include "window/win32/tests/win32_test_support.h"
#include "window/win32/win32_toolkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brivana::window::win32 {
namespace {

using namespace testing_support;

// ---- Helpers --------------------------------------------------------------------

// The message box of a warning, as found while it is open.
struct OpenBox {
    bool found = false;
    std::wstring text;
    bool owned = false;
    bool hasOk = false;
    bool hasCancel = false;
    int defaultButton = 0;
    bool panelVisible = false;
    std::optional<Snapshot> panel;
};

// Closes the next message box titled "ATTENZIONE" with `answer` from inside
// its modal loop, after noting what it and the panel show.
class BoxCloser {
public:
    BoxCloser(HWND form, HWND panel, int answer) : form_(form), panel_(panel), answer_(answer) {
        active_ = this;
        timer_ = SetTimer(nullptr, 0, 20, onTimer);
    }
    ~BoxCloser() {
        KillTimer(nullptr, timer_);
        active_ = nullptr;
    }
    BoxCloser(const BoxCloser&) = delete;
    BoxCloser& operator=(const BoxCloser&) = delete;

    const OpenBox& seen() const { return seen_; }

private:
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (active_) {
            active_->look();
        }
    }

    void look() {
        const HWND box = FindWindowW(L"#32770", L"ATTENZIONE");
        if (!box || seen_.found) {
            return;
        }
        seen_.found = true;
        wchar_t text[256]{};
        GetDlgItemTextW(box, 0xFFFF, text, 256); // the box's text field
        seen_.text = text;
        seen_.owned = GetWindow(box, GW_OWNER) == form_;
        seen_.hasOk = GetDlgItem(box, IDOK) != nullptr;
        seen_.hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
        seen_.defaultButton = LOWORD(SendMessageW(box, DM_GETDEFID, 0, 0));
        seen_.panelVisible = IsWindowVisible(panel_) != FALSE;
        seen_.panel.emplace(panel_);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, answer_)));
    }

    static inline BoxCloser* active_ = nullptr;
    HWND form_;
    HWND panel_;
    int answer_;
    UINT_PTR timer_ = 0;
    OpenBox seen_;
};

// ---- Fixture ------------------------------------------------------------------

class Win32Backend : public testing::Test {
protected:
    void SetUp() override {
        // The real pointer off the window, so that the system sends no
        // movements of its own between the ones a test sends.
        SetCursorPos(0, 0);
        toolkit_.start(events_);
        pumpMessages();
    }

    HWND form() const { return toolkit_.window(); }
    HWND element(ElementId id) const { return toolkit_.elementWindow(id); }
    HWND editOf(ElementId list) const {
        return FindWindowExW(element(list), nullptr, L"Edit", nullptr);
    }

    // The design's twips at the window's dpi.
    int pixels(int twips) const {
        return static_cast<int>(std::lround(twips * toolkit_.dpi() / 1440.0));
    }
    POINT at(int leftTwips, int topTwips) const { return {pixels(leftTwips), pixels(topTwips)}; }

    // Places on the form, from the design's mouse regions.
    POINT confirmLabel() const { return at(720, 1440); }
    POINT topBand() const { return at(2000, 150); }
    POINT resultArea() const { return at(2000, 3000); }

    void press(POINT point) {
        SendMessageW(form(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    }
    void release(POINT point) {
        SendMessageW(form(), WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }
    void clickAt(POINT point) {
        press(point);
        release(point);
    }
    void moveTo(POINT point, WPARAM keys = 0) {
        SendMessageW(form(), WM_MOUSEMOVE, keys, MAKELPARAM(point.x, point.y));
    }

    // Replaces a list's text as typing does, a character at a time.
    void type(ElementId list, const std::wstring& text) {
        const HWND edit = editOf(list);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_CHAR, VK_BACK, 1);
        for (const wchar_t character : text) {
            SendMessageW(edit, WM_CHAR, character, 1);
        }
    }

    void pressKey(HWND target, WPARAM key) {
        SendMessageW(target, WM_KEYDOWN, key, 1);
        SendMessageW(target, WM_KEYUP, key, 0xC0000001);
    }

    // A key as the message loop hands it to the dialog manager first.
    bool dialogKey(WPARAM key) {
        MSG message{GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
        const bool handled = IsDialogMessageW(form(), &message) != FALSE;
        pumpMessages();
        return handled;
    }

    std::wstring listText(ElementId list) const { return textOf(element(list)); }

    std::wstring selectedText(ElementId list) const {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(editOf(list), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return listText(list).substr(start, end - start);
    }

    // How far the result area's visible part is from bitmap `id` stretched
    // to the area's full 4095 x 2895 twips: the mean difference per channel.
    double distanceFromPicture(const Snapshot& shot, std::uint16_t id) {
        const auto picture = toolkit_.loadBitmap(id);
        const auto* bitmap = dynamic_cast<const Win32Picture*>(picture.get());
        if (!bitmap) {
            return 255;
        }
        const RECT area{pixels(0), pixels(1560), pixels(4095), pixels(1560 + 2895)};
        return pictureDistance(shot, bitmap->bitmap(), area);
    }

    enum class Shown { Male, Female, Nothing };

    Shown shownResult() {
        const Snapshot shot(form());
        constexpr double kSamePicture = 12;
        if (distanceFromPicture(shot, 101) < kSamePicture) {
            return Shown::Male;
        }
        if (distanceFromPicture(shot, 102) < kSamePicture) {
            return Shown::Female;
        }
        return Shown::Nothing;
    }

    Win32Toolkit toolkit_{GetModuleHandleW(nullptr)};
    MainWindow actions_{toolkit_};
    RecordingEvents events_{actions_};
};

// ---- The window ---------------------------------------------------------------

TEST_F(Win32Backend, FormIsACentredFixedWindowWithCaptionAndCloseButtonOnly) {
    EXPECT_EQ(textOf(form()), L"Brivana");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(form(), GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME) << "resizable";
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);

    RECT client{};
    GetClientRect(form(), &client);
    EXPECT_EQ(client.right, pixels(4020));
    EXPECT_EQ(client.bottom, pixels(4890));
    if (toolkit_.dpi() == 96) {
        EXPECT_EQ(client.right, 268);
        EXPECT_EQ(client.bottom, 326);
    }

    RECT frame{};
    RECT work{};
    GetWindowRect(form(), &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR(frame.left + frame.right, work.left + work.right, 1);
    EXPECT_NEAR(frame.top + frame.bottom, work.top + work.bottom, 1);
}

TEST_F(Win32Backend, LoadActionMakesTheFormTopmost) {
    EXPECT_TRUE(GetWindowLongPtrW(form(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Win32Backend, FormClassHasTheProgramIconAndNoDoubleClicksOrCursor) {
    const auto classStyle = static_cast<UINT>(GetClassLongPtrW(form(), GCL_STYLE));
    EXPECT_FALSE(classStyle & CS_DBLCLKS) << "the second click of a double click would be lost";
    EXPECT_EQ(GetClassLongPtrW(form(), GCLP_HCURSOR), 0U);
    EXPECT_NE(GetClassLongPtrW(form(), GCLP_HICON), 0U);
    EXPECT_NE(GetClassLongPtrW(form(), GCLP_HICONSM), 0U);
}

TEST_F(Win32Backend, ElementWindowsLieWhereTheDesignPutsThem) {
    struct Case {
        ElementId id;
        RECT twips; // left, top, right, bottom
        bool visible;
        const wchar_t* text;
    };
    const Case cases[] = {
        {ElementId::Combo1, {2640, 240, 2640 + 615, 240 + 315}, true, L"18"},
        {ElementId::Combo2, {2640, 840, 2640 + 1095, 840 + 315}, true, L"Gennaio"},
        {ElementId::Command1, {1200, 2880, 1200 + 1455, 2880 + 375}, false, L"Command1"},
        {ElementId::Frame1, {120, 2400, 120 + 3855, 2400 + 975}, false, L"ATTENZIONE"},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message() << "element " << static_cast<int>(expected.id));
        const HWND window = element(expected.id);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetParent(window), form());
        const RECT place = placeInClient(window, form());
        EXPECT_EQ(place.left, pixels(expected.twips.left));
        EXPECT_EQ(place.top, pixels(expected.twips.top));
        EXPECT_EQ(place.right, pixels(expected.twips.right));
        EXPECT_EQ(place.bottom, pixels(expected.twips.bottom));
        EXPECT_EQ((GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0, expected.visible);
        EXPECT_EQ(textOf(window), expected.text);
    }
}

TEST_F(Win32Backend, OnlyTheListsTakeTheKeyboardAndCommand1IsNoDialogButton) {
    for (const ElementId list : {ElementId::Combo1, ElementId::Combo2}) {
        EXPECT_TRUE(GetWindowLongPtrW(element(list), GWL_STYLE) & WS_TABSTOP);
    }
    const HWND button = element(ElementId::Command1);
    EXPECT_FALSE(GetWindowLongPtrW(button, GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongPtrW(element(ElementId::Frame1), GWL_STYLE) & WS_TABSTOP);
    EXPECT_NE(GetDlgCtrlID(button), IDOK);
    EXPECT_NE(GetDlgCtrlID(button), IDCANCEL);
    EXPECT_FALSE(SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
}

TEST(Win32BackendBeforeLoad, ListsShowTheirNamesAndHoldNoEntries) {
    Win32Toolkit toolkit(GetModuleHandleW(nullptr));
    EXPECT_EQ(textOf(toolkit.elementWindow(ElementId::Combo1)), L"Combo1");
    EXPECT_EQ(textOf(toolkit.elementWindow(ElementId::Combo2)), L"Combo2");
    EXPECT_EQ(SendMessageW(toolkit.elementWindow(ElementId::Combo1), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(toolkit.listIndex(ElementId::Combo1), -1);
    EXPECT_FALSE(IsWindowVisible(toolkit.window()));
}

// ---- Lists --------------------------------------------------------------------

TEST_F(Win32Backend, ListsHoldTheAgesAndTheMonthsInOrder) {
    const wchar_t* const months[] = {L"Gennaio",   L"Febbraio", L"Marzo",    L"Aprile",
                                     L"Maggio",    L"Giugno",   L"Luglio",   L"Agosto",
                                     L"Settembre", L"Ottobre",  L"Novembre", L"Dicembre"};
    const HWND ages = element(ElementId::Combo1);
    ASSERT_EQ(SendMessageW(ages, CB_GETCOUNT, 0, 0), 28);
    for (int index = 0; index < 28; ++index) {
        wchar_t entry[16]{};
        SendMessageW(ages, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry));
        EXPECT_EQ(entry, std::to_wstring(18 + index));
    }
    const HWND monthList = element(ElementId::Combo2);
    ASSERT_EQ(SendMessageW(monthList, CB_GETCOUNT, 0, 0), 12);
    for (int index = 0; index < 12; ++index) {
        wchar_t entry[16]{};
        SendMessageW(monthList, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry));
        EXPECT_STREQ(entry, months[index]);
    }
}

TEST_F(Win32Backend, ListIndexIsTheEntryWhoseTextIsExactlyTheFieldText) {
    struct Case {
        ElementId list;
        const wchar_t* typed;
        int index;
    };
    const Case cases[] = {
        {ElementId::Combo1, L"18", 0},     {ElementId::Combo1, L"45", 27},
        {ElementId::Combo1, L"30", 12},    {ElementId::Combo1, L"99", -1},
        {ElementId::Combo1, L"", -1},      {ElementId::Combo1, L"018", -1},
        {ElementId::Combo1, L"18 ", -1},   {ElementId::Combo1, L"4", -1},
        {ElementId::Combo2, L"Marzo", 2},  {ElementId::Combo2, L"Dicembre", 11},
        {ElementId::Combo2, L"marzo", -1}, {ElementId::Combo2, L"MARZO", -1},
        {ElementId::Combo2, L"Mar", -1},   {ElementId::Combo2, L"Gennaio!", -1},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message()
                     << "typed \""
                     << std::string(expected.typed, expected.typed + wcslen(expected.typed))
                     << "\"");
        type(expected.list, expected.typed);
        EXPECT_EQ(listText(expected.list), expected.typed);
        EXPECT_EQ(toolkit_.listIndex(expected.list), expected.index);
    }
}

TEST_F(Win32Backend, TypingAndEnterNeverAddEntries) {
    type(ElementId::Combo1, L"99");
    pressKey(editOf(ElementId::Combo1), VK_RETURN);
    SendMessageW(editOf(ElementId::Combo1), WM_CHAR, L'\r', 1);
    EXPECT_EQ(SendMessageW(element(ElementId::Combo1), CB_GETCOUNT, 0, 0), 28);
    EXPECT_EQ(toolkit_.listIndex(ElementId::Combo1), -1);
}

TEST_F(Win32Backend, SelectingTheFirstEntryPutsItsTextBackOverTypedText) {
    type(ElementId::Combo2, L"Gennaio?");
    toolkit_.setListIndex(ElementId::Combo2, 0);
    EXPECT_EQ(listText(ElementId::Combo2), L"Gennaio");
    EXPECT_EQ(toolkit_.listIndex(ElementId::Combo2), 0);
}

TEST_F(Win32Backend, DownInAListSelectsTheNextEntry) {
    SetFocus(editOf(ElementId::Combo2));
    pressKey(editOf(ElementId::Combo2), VK_DOWN);
    EXPECT_EQ(listText(ElementId::Combo2), L"Febbraio");
    EXPECT_EQ(toolkit_.listIndex(ElementId::Combo2), 1);
}

// ---- Keyboard -----------------------------------------------------------------

TEST_F(Win32Backend, FocusStartsInTheAgeListAndTabMovesBetweenTheTwoLists) {
    EXPECT_TRUE(IsChild(element(ElementId::Combo1), GetFocus()) ||
                GetFocus() == element(ElementId::Combo1));
    EXPECT_TRUE(dialogKey(VK_TAB));
    EXPECT_TRUE(IsChild(element(ElementId::Combo2), GetFocus()));
    // The list left shows no highlight; the list entered has its text selected.
    EXPECT_EQ(selectedText(ElementId::Combo1), L"");
    EXPECT_EQ(selectedText(ElementId::Combo2), L"Gennaio");
    EXPECT_TRUE(dialogKey(VK_TAB));
    EXPECT_TRUE(IsChild(element(ElementId::Combo1), GetFocus()));
    EXPECT_EQ(selectedText(ElementId::Combo1), L"18");
    EXPECT_EQ(selectedText(ElementId::Combo2), L"");
}

TEST_F(Win32Backend, EnterAndEscapeInTheWindowDoNothing) {
    SetFocus(editOf(ElementId::Combo1));
    dialogKey(VK_RETURN);
    dialogKey(VK_ESCAPE);
    SendMessageW(form(), WM_COMMAND, IDOK, 0);
    SendMessageW(form(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(events_.clicks.empty());
    EXPECT_EQ(shownResult(), Shown::Nothing);
    EXPECT_TRUE(IsWindow(form()));
}

// ---- Clicks and results -------------------------------------------------------

TEST_F(Win32Backend, ConfirmingRightAfterStartShowsTheFemalePicture) {
    EXPECT_EQ(shownResult(), Shown::Nothing);
    clickAt(confirmLabel());
    EXPECT_EQ(events_.clicks, std::vector<ElementId>{ElementId::Label3});
    EXPECT_EQ(shownResult(), Shown::Female);
}

TEST_F(Win32Backend, EighteenAndFebruaryShowTheMalePicture) {
    toolkit_.setListIndex(ElementId::Combo2, 1);
    clickAt(confirmLabel());
    EXPECT_EQ(shownResult(), Shown::Male);
}

TEST_F(Win32Backend, ClickIsAPressAndReleaseOverTheSameElement) {
    press(confirmLabel());
    release(topBand());
    press(topBand());
    release(confirmLabel());
    press(resultArea());
    release(resultArea());
    EXPECT_EQ(events_.clicks, std::vector<ElementId>{ElementId::Image1});
    EXPECT_EQ(shownResult(), Shown::Nothing);
}

TEST_F(Win32Backend, EveryClickConfirmsWithTheListsAsTheyAreThen) {
    // Click, Down in the month list, click again at once: the second click
    // of what the system may count as a double click confirms too.
    clickAt(confirmLabel());
    EXPECT_EQ(shownResult(), Shown::Female);
    SetFocus(editOf(ElementId::Combo2));
    pressKey(editOf(ElementId::Combo2), VK_DOWN);
    clickAt(confirmLabel());
    EXPECT_EQ(events_.clicks.size(), 2U);
    EXPECT_EQ(shownResult(), Shown::Male);
}

TEST_F(Win32Backend, HiddenButtonClickConfirms) {
    const HWND button = element(ElementId::Command1);
    SendMessageW(form(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(events_.clicks, std::vector<ElementId>{ElementId::Command1});
    EXPECT_EQ(shownResult(), Shown::Female);
}

// ---- Warnings -----------------------------------------------------------------

TEST_F(Win32Backend, WarningShowsThePanelAndTheBoxThenResetsTheNamedList) {
    struct Case {
        const wchar_t* age;   // typed, or empty to leave the list as it is
        const wchar_t* month; // likewise
        int answer;
        const wchar_t* warning;
        const wchar_t* ageAfter;
        const wchar_t* monthAfter;
    };
    const Case cases[] = {
        {L"99", L"", IDOK, L"Inserire un Et\u00e0 compresa fra i 18 e i 45 anni!", L"18",
         L"Gennaio"},
        {L"", L"marzo", IDOK, L"Scegliere un Mese dall'elenco", L"18", L"Gennaio"},
        {L"x", L"y", IDCANCEL, L"Inserire un Et\u00e0 compresa fra i 18 e i 45 anni!", L"18", L"y"},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << expected.answer << ", warning "
                                        << std::string(expected.warning, expected.warning + 8));
        toolkit_.setListIndex(ElementId::Combo1, 0);
        toolkit_.setListIndex(ElementId::Combo2, 0);
        if (*expected.age) {
            type(ElementId::Combo1, expected.age);
        }
        if (*expected.month) {
            type(ElementId::Combo2, expected.month);
        }
        const HWND panel = element(ElementId::Frame1);
        BoxCloser closer(form(), panel, expected.answer);
        clickAt(confirmLabel());
        const OpenBox& box = closer.seen();
        ASSERT_TRUE(box.found) << "no box titled ATTENZIONE";
        EXPECT_EQ(box.text, expected.warning);
        EXPECT_TRUE(box.owned);
        EXPECT_TRUE(box.hasOk);
        EXPECT_TRUE(box.hasCancel);
        EXPECT_EQ(box.defaultButton, IDOK);
        EXPECT_TRUE(box.panelVisible) << "the panel must be on screen with the box";
        EXPECT_FALSE(IsWindowVisible(panel)) << "hidden again after the box";
        EXPECT_EQ(listText(ElementId::Combo1), expected.ageAfter);
        EXPECT_EQ(listText(ElementId::Combo2), expected.monthAfter);
    }
}

TEST_F(Win32Backend, PanelPaintsItsBlueBarCaptionGroundAndWarning) {
    const HWND panel = element(ElementId::Frame1);
    type(ElementId::Combo1, L"99");
    BoxCloser closer(form(), panel, IDOK);
    clickAt(confirmLabel());
    ASSERT_TRUE(closer.seen().panel.has_value());
    const Snapshot& shot = *closer.seen().panel;
    // Shape5, the blue bar, beside the centred "Premi ENTER".
    const Colour bar = shot.at(pixels(60), pixels(780));
    EXPECT_TRUE(closeTo(bar, {0, 0, 255}, 0)) << describe(bar);
    // The panel's ground, right of Label4 and below the caption.
    const Colour ground = shot.at(pixels(3780), pixels(450));
    EXPECT_TRUE(closeTo(ground, systemColour(COLOR_WINDOW), 0)) << describe(ground);
    // Label4's warning text: dark strokes in its middle.
    int dark = 0;
    for (int y = pixels(240); y < pixels(615); ++y) {
        for (int x = pixels(1000); x < pixels(2700); ++x) {
            const Colour seen = shot.at(x, y);
            dark += seen.red + seen.green + seen.blue < 200 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20);
    // White "Premi ENTER" over the bar.
    int white = 0;
    for (int y = pixels(600); y < pixels(975) - 1; ++y) {
        for (int x = pixels(1200); x < pixels(2600); ++x) {
            white += closeTo(shot.at(x, y), {255, 255, 255}, 40) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20);
}

TEST_F(Win32Backend, WarningLeavesAShownPictureInPlace) {
    clickAt(confirmLabel());
    ASSERT_EQ(shownResult(), Shown::Female);
    type(ElementId::Combo1, L"99");
    BoxCloser closer(form(), element(ElementId::Frame1), IDOK);
    clickAt(confirmLabel());
    ASSERT_TRUE(closer.seen().found);
    EXPECT_EQ(shownResult(), Shown::Female);
}

// ---- Mouse movements, cursor and hover ---------------------------------------------

TEST_F(Win32Backend, MouseMovementsGoToTheTopmostLabelOrPictureThere) {
    struct Case {
        int leftTwips;
        int topTwips;
        std::optional<ElementId> target;
    };
    const Case cases[] = {
        {720, 1440, ElementId::Label3},  {2000, 150, ElementId::Image2},
        {300, 500, ElementId::Image2},   {300, 1566, ElementId::Label3},
        {2000, 1566, ElementId::Image2}, {2000, 3000, ElementId::Image1},
        {2000, 4700, ElementId::Label5}, {100, 4700, std::nullopt},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message()
                     << "at " << expected.leftTwips << ", " << expected.topTwips << " twips");
        events_.moves.clear();
        moveTo(at(expected.leftTwips, expected.topTwips));
        if (expected.target) {
            ASSERT_EQ(events_.moves.size(), 1U);
            EXPECT_EQ(events_.moves.front().element, *expected.target);
        } else {
            EXPECT_TRUE(events_.moves.empty());
        }
    }
}

TEST_F(Win32Backend, MovementCarriesButtonsShiftAndTwipsWithinTheElement) {
    moveTo(at(720, 1440), MK_LBUTTON | MK_SHIFT);
    ASSERT_EQ(events_.moves.size(), 1U);
    const MouseMove& move = events_.moves.front().move;
    EXPECT_EQ(move.buttons, 1);
    EXPECT_EQ(move.shift, 1);
    // Label3's top-left corner is at 0, 1320 twips; one pixel's rounding.
    const int pixelTwips = static_cast<int>(std::lround(1440 / toolkit_.dpi()));
    EXPECT_NEAR(move.x, 720, pixelTwips);
    EXPECT_NEAR(move.y, 120, pixelTwips);
    moveTo(at(720, 1440), MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(events_.moves.size(), 1U) << "no movement, no notification";
}

TEST_F(Win32Backend, HandCursorOverConfirmArrowOverPicturesOnTheFormOnly) {
    const auto cursorOverForm = [this] {
        SendMessageW(form(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(cursorOverForm(), arrow);

    moveTo(confirmLabel());
    const HCURSOR hand = cursorOverForm();
    ASSERT_NE(hand, arrow);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hand, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 12U); // the index finger's tip
    EXPECT_EQ(info.yHotspot, 1U);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);

    // The lists keep their own cursor: the form leaves it to them.
    const HWND list = element(ElementId::Combo1);
    EXPECT_FALSE(SendMessageW(form(), WM_SETCURSOR, reinterpret_cast<WPARAM>(list),
                              MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));

    moveTo(resultArea());
    EXPECT_EQ(cursorOverForm(), arrow);
    moveTo(confirmLabel());
    EXPECT_NE(cursorOverForm(), arrow);
    moveTo(topBand());
    EXPECT_EQ(cursorOverForm(), arrow);
}

TEST_F(Win32Backend, ResultStaysOverTheResultAreaAndClearsOverTheTopBand) {
    clickAt(confirmLabel());
    moveTo(resultArea());
    EXPECT_EQ(shownResult(), Shown::Female);
    moveTo(topBand());
    EXPECT_EQ(shownResult(), Shown::Nothing);
}

// ---- Painting -----------------------------------------------------------------

TEST_F(Win32Backend, FormPaintsBackgroundRectanglesAndLabelsInStackingOrder) {
    struct Case {
        const char* what;
        int leftTwips;
        int topTwips;
        Colour colour;
        int tolerance;
    };
    const Case cases[] = {
        {"Shape3, the dark-blue bottom band", 100, 4800, {0, 0, 192}, 0},
        {"Shape2, the light-green face of CONFERMA", 45, 1500, {192, 255, 192}, 0},
        {"the background's orange band", 2000, 60, {255, 189, 131}, 16},
        {"Shape1's outline along the top", 2000, 0, {0, 0, 0}, 0},
        {"Shape4's outline over the result area", 2000, 1560, {0, 0, 0}, 0},
    };
    const Snapshot shot(form());
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.what);
        const Colour seen = shot.at(pixels(expected.leftTwips), pixels(expected.topTwips));
        EXPECT_TRUE(closeTo(seen, expected.colour, expected.tolerance)) << describe(seen);
    }
    // The yellow credit line on the bottom band.
    int yellow = 0;
    for (int y = pixels(4440); y < shot.height(); ++y) {
        for (int x = pixels(240); x < pixels(3855); ++x) {
            const Colour seen = shot.at(x, y);
            yellow += seen.red > 200 && seen.green > 200 && seen.blue < 80 ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 50);
}

// Painted through the memory bitmap or, where the system cannot make one,
// straight onto the window: the same picture either way. The lists, windows
// of their own, are left out.
TEST_F(Win32Backend, FormPaintsTheSameWithoutAPaintBuffer) {
    const auto paintedOnScreen = [this] {
        // Covered in magenta first, so that a paint that draws nothing shows.
        RECT client{};
        GetClientRect(form(), &client);
        const HDC screen = GetDC(form());
        const HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(screen, &client, magenta);
        DeleteObject(magenta);
        ReleaseDC(form(), screen);
        InvalidateRect(form(), nullptr, FALSE);
        UpdateWindow(form());
        return Snapshot(form(), Snapshot::Source::Screen);
    };
    const Snapshot buffered = paintedOnScreen();
    const Snapshot unbuffered = [&] {
        const FailingStep noBuffer(CreationStep::PaintBuffer);
        return paintedOnScreen();
    }();
    const Snapshot expected(form());
    RECT lists[2]{};
    for (int i = 0; const ElementId list : {ElementId::Combo1, ElementId::Combo2}) {
        lists[i++] = placeInClient(element(list), form());
    }
    int differentBuffered = 0;
    int differentUnbuffered = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const POINT point{x, y};
            if (PtInRect(&lists[0], point) || PtInRect(&lists[1], point)) {
                continue;
            }
            const Colour wanted = expected.at(x, y);
            differentBuffered += closeTo(buffered.at(x, y), wanted, 0) ? 0 : 1;
            differentUnbuffered += closeTo(unbuffered.at(x, y), wanted, 0) ? 0 : 1;
        }
    }
    EXPECT_EQ(differentBuffered, 0);
    EXPECT_EQ(differentUnbuffered, 0);
}

// ---- Resources and their release -----------------------------------------------

TEST_F(Win32Backend, ResourcesLoadByIdAsFreshObjects) {
    for (const std::uint16_t id : {101, 102}) {
        const auto first = toolkit_.loadBitmap(id);
        const auto second = toolkit_.loadBitmap(id);
        const auto* bitmap = dynamic_cast<const Win32Picture*>(first.get());
        ASSERT_NE(bitmap, nullptr) << id;
        BITMAP size{};
        GetObjectW(bitmap->bitmap(), sizeof size, &size);
        EXPECT_EQ(size.bmWidth, 160);
        EXPECT_EQ(size.bmHeight, 120);
        EXPECT_NE(bitmap->bitmap(), dynamic_cast<const Win32Picture&>(*second).bitmap());
    }
    EXPECT_EQ(toolkit_.loadBitmap(103), nullptr);
    EXPECT_EQ(toolkit_.loadBitmap(1), nullptr); // the background is raw data, no bitmap
    EXPECT_NE(toolkit_.loadCursor(101), nullptr);
    EXPECT_EQ(toolkit_.loadCursor(102), nullptr);
}

TEST_F(Win32Backend, RepeatedConfirmsHoversAndPaintsLeaveNoObjectsBehind) {
    const auto cycle = [this] {
        toolkit_.setListIndex(ElementId::Combo2, 1);
        clickAt(confirmLabel());
        moveTo(confirmLabel());
        moveTo(at(700, 1400));
        toolkit_.setListIndex(ElementId::Combo2, 0);
        clickAt(confirmLabel());
        moveTo(resultArea());
        moveTo(topBand());
        toolkit_.setPanelVisible(ElementId::Frame1, true);
        toolkit_.setPanelVisible(ElementId::Frame1, false);
        InvalidateRect(form(), nullptr, FALSE);
        UpdateWindow(form());
        const Snapshot shot(form());
        pumpMessages();
    };
    EXPECT_TRUE(leavesNoObjectsBehind(100, cycle));
}

} // namespace
} // namespace brivana::window::win32
