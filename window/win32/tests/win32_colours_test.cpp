// The colours the Win32 backend paints in: the layout's own normally, the
// system's in high contrast. The choice itself is checked as a table; then
// the form is painted with high contrast injected (the system under test
// cannot turn it on) and a distinctive set of system colours, and read back.
#include "window/win32/colour_scheme.h"
#include "window/win32/tests/win32_test_support.h"
#include "window/win32/win32_toolkit.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace brivana::window::win32 {
namespace {

using namespace testing_support;

// Formats an optional scheme colour for failure messages. It gives "nothing" when the optional is
// empty, the index for a system colour, and the channels for an Rgb; snprintf cuts the text to fit
// the 48-character buffer.
std::string describe(const std::optional<SchemeColour>& colour) {
    char text[48] = "nothing";
    // The system-colour case is tested first. The else branch then reads the variant as Rgb, so
    // std::get would throw bad_variant_access if SchemeColour held any other alternative.
    if (colour && std::holds_alternative<SystemColour>(*colour)) {
        std::snprintf(text, sizeof text, "system colour %d", std::get<SystemColour>(*colour).index);
    } else if (colour) {
        const Rgb& rgb = std::get<Rgb>(*colour);
        std::snprintf(text, sizeof text, "(%d, %d, %d)", rgb.red, rgb.green, rgb.blue);
    }
    return text;
}

// ---- The choice -----------------------------------------------------------------

struct PartCase {
    // The element whose part is looked up.
    ElementId element;
    DrawnPart part;
    // Holds std::nullopt where the scheme gives the part no colour of its own, such as a shape
    // with no fill or the image.
    std::optional<SchemeColour> colour;
};

// Checks layout mode one part at a time against the design's values.
TEST(ColourScheme, LayoutModeDrawsTheDesignsOwnColours) {
    const SchemeColour black = Rgb{0, 0, 0};
    // Labels with no colour of their own expect the system's button-text colour rather than an
    // Rgb.
    const SchemeColour defaultLabelText = SystemColour{COLOR_BTNTEXT};
    const PartCase cases[] = {
        {ElementId::Form1, DrawnPart::Ground, Rgb{255, 255, 255}},
        {ElementId::Frame1, DrawnPart::Ground, SystemColour{COLOR_WINDOW}},
        {ElementId::Frame1, DrawnPart::Text, SystemColour{COLOR_WINDOWTEXT}},
        {ElementId::Label6, DrawnPart::Text, Rgb{255, 255, 255}},
        {ElementId::Shape5, DrawnPart::Fill, Rgb{0, 0, 255}},
        {ElementId::Shape5, DrawnPart::Outline, black},
        {ElementId::Label4, DrawnPart::Text, defaultLabelText},
        {ElementId::Shape4, DrawnPart::Fill, std::nullopt},
        {ElementId::Shape4, DrawnPart::Outline, black},
        {ElementId::Label3, DrawnPart::Text, defaultLabelText},
        {ElementId::Label5, DrawnPart::Text, Rgb{255, 255, 0}},
        {ElementId::Shape3, DrawnPart::Fill, Rgb{0, 0, 192}},
        {ElementId::Shape3, DrawnPart::Outline, black},
        {ElementId::Shape2, DrawnPart::Fill, Rgb{192, 255, 192}},
        {ElementId::Shape2, DrawnPart::Outline, black},
        {ElementId::Label2, DrawnPart::Text, defaultLabelText},
        {ElementId::Label1, DrawnPart::Text, defaultLabelText},
        {ElementId::Shape1, DrawnPart::Fill, std::nullopt},
        {ElementId::Shape1, DrawnPart::Outline, black},
        {ElementId::Image1, DrawnPart::Fill, std::nullopt},
    };
    // Uses EXPECT rather than ASSERT, so every wrong row is reported. The enums are cast to int
    // because gtest cannot print them.
    for (const PartCase& expected : cases) {
        const auto seen = schemeColour(expected.element, expected.part, ColourMode::Layout);
        EXPECT_EQ(seen, expected.colour)
            << "element " << static_cast<int>(expected.element) << ", part "
            << static_cast<int>(expected.part) << ": " << describe(seen);
    }
    // Layout mode is the only mode shown here to keep the background picture; the next test checks
    // that high contrast drops it.
    EXPECT_TRUE(showsBackgroundPicture(ColourMode::Layout));
}

// Covers every element in kLayout plus the form, and every drawn part.
TEST(ColourScheme, HighContrastDrawsEveryPartInASystemColourWithoutThePicture) {
    EXPECT_FALSE(showsBackgroundPicture(ColourMode::HighContrast));
    // Form1 goes in first; the loop then adds each id listed in kLayout.
    std::vector<ElementId> elements{ElementId::Form1};
    for (const ElementSpec& spec : kLayout) {
        elements.push_back(spec.id);
    }
    for (const ElementId element : elements) {
        for (const DrawnPart part :
             {DrawnPart::Ground, DrawnPart::Text, DrawnPart::Fill, DrawnPart::Outline}) {
            // Every part drawn in the layout's colours is drawn in high
            // contrast too, in one of the system's.
            if (!schemeColour(element, part, ColourMode::Layout)) {
                // Only parts that layout mode colours must be covered. A part with no layout
                // colour is skipped whatever high contrast returns for it.
                continue;
            }
            const auto seen = schemeColour(element, part, ColourMode::HighContrast);
            // Checks only that the colour is a system colour, not which one. The partner test
            // below pins the exact indices.
            EXPECT_TRUE(seen && std::holds_alternative<SystemColour>(*seen))
                << "element " << static_cast<int>(element) << ", part " << static_cast<int>(part)
                << ": " << describe(seen);
        }
    }
}

// Each text in high contrast in the partner of the ground it lies on, and
// the outlines in the window's text colour (the confirm face's in the
// button's).
TEST(ColourScheme, HighContrastTextsTakeThePartnerOfTheirGround) {
    // Pairs a part drawn over something with the part under it. For outlines both can be the same
    // element, for example Shape2's outline against Shape2's fill.
    struct Case {
        const char* what;
        ElementId text;
        DrawnPart textPart;
        ElementId ground;
        DrawnPart groundPart;
        int textColour;
        int groundColour;
    };
    const Case cases[] = {
        {"Label1 on the form", ElementId::Label1, DrawnPart::Text, ElementId::Form1,
         DrawnPart::Ground, COLOR_WINDOWTEXT, COLOR_WINDOW},
        {"Label2 on the form", ElementId::Label2, DrawnPart::Text, ElementId::Form1,
         DrawnPart::Ground, COLOR_WINDOWTEXT, COLOR_WINDOW},
        {"CONFERMA on its face", ElementId::Label3, DrawnPart::Text, ElementId::Shape2,
         DrawnPart::Fill, COLOR_BTNTEXT, COLOR_BTNFACE},
        {"the confirm face's outline", ElementId::Shape2, DrawnPart::Outline, ElementId::Shape2,
         DrawnPart::Fill, COLOR_BTNTEXT, COLOR_BTNFACE},
        {"the credit line on the bottom band", ElementId::Label5, DrawnPart::Text,
         ElementId::Shape3, DrawnPart::Fill, COLOR_WINDOWTEXT, COLOR_WINDOW},
        {"the bottom band's outline", ElementId::Shape3, DrawnPart::Outline, ElementId::Shape3,
         DrawnPart::Fill, COLOR_WINDOWTEXT, COLOR_WINDOW},
        {"the warning on the panel", ElementId::Label4, DrawnPart::Text, ElementId::Frame1,
         DrawnPart::Ground, COLOR_WINDOWTEXT, COLOR_WINDOW},
        {"the panel's caption", ElementId::Frame1, DrawnPart::Text, ElementId::Frame1,
         DrawnPart::Ground, COLOR_WINDOWTEXT, COLOR_WINDOW},
        {"Premi ENTER on the panel's bar", ElementId::Label6, DrawnPart::Text, ElementId::Shape5,
         DrawnPart::Fill, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT},
        {"the top band's outline", ElementId::Shape1, DrawnPart::Outline, ElementId::Form1,
         DrawnPart::Ground, COLOR_WINDOWTEXT, COLOR_WINDOW},
        {"the result area's outline", ElementId::Shape4, DrawnPart::Outline, ElementId::Form1,
         DrawnPart::Ground, COLOR_WINDOWTEXT, COLOR_WINDOW},
    };
    for (const Case& expected : cases) {
        // Labels every failure in this iteration with the case's description.
        SCOPED_TRACE(expected.what);
        const auto text = schemeColour(expected.text, expected.textPart, ColourMode::HighContrast);
        const auto ground =
            schemeColour(expected.ground, expected.groundPart, ColourMode::HighContrast);
        // The expected index is wrapped in an optional so both sides have the same type. An empty
        // result compares unequal and fails.
        EXPECT_EQ(text, std::optional<SchemeColour>(SystemColour{expected.textColour}))
            << describe(text);
        EXPECT_EQ(ground, std::optional<SchemeColour>(SystemColour{expected.groundColour}))
            << describe(ground);
    }
}

// ---- The form painted ------------------------------------------------------------

// System colours unlike any of the layout's, so that each painted part shows
// where its colour came from.
constexpr std::pair<int, Colour> kDistinctiveColours[] = {
    {COLOR_WINDOW, {20, 20, 20}},   {COLOR_WINDOWTEXT, {0, 255, 255}},
    {COLOR_BTNFACE, {128, 0, 128}}, {COLOR_BTNTEXT, {255, 128, 0}},
    {COLOR_HIGHLIGHT, {0, 128, 0}}, {COLOR_HIGHLIGHTTEXT, {255, 192, 255}},
};

// A linear lookup in kDistinctiveColours. An index not in the table gives a value-initialised
// Colour.
Colour distinctive(int index) {
    for (const auto& [system, colour] : kDistinctiveColours) {
        if (system == index) {
            return colour;
        }
    }
    return {};
}

// Sets the distinctive system colours for its lifetime and puts the system's
// own back after.
class DistinctiveSystemColours {
public:
    // Reads each current system colour with GetSysColor before the single SetSysColors call
    // changes them, so the destructor can put them back. The three vectors stay parallel, in table
    // order.
    DistinctiveSystemColours() {
        for (const auto& [index, colour] : kDistinctiveColours) {
            indices_.push_back(index);
            previous_.push_back(GetSysColor(index));
            wanted_.push_back(RGB(colour.red, colour.green, colour.blue));
        }
        SetSysColors(static_cast<int>(indices_.size()), indices_.data(), wanted_.data());
    }
    // Restores the saved colours for the same indices in one call.
    ~DistinctiveSystemColours() {
        SetSysColors(static_cast<int>(indices_.size()), indices_.data(), previous_.data());
    }
    // Copying is deleted so the saved colours are restored only once.
    DistinctiveSystemColours(const DistinctiveSystemColours&) = delete;
    DistinctiveSystemColours& operator=(const DistinctiveSystemColours&) = delete;

private:
    std::vector<int> indices_;
    std::vector<COLORREF> previous_;
    std::vector<COLORREF> wanted_;
};

// The high-contrast setting the toolkit is given instead of the system's.
class InjectedMode {
public:
    // current_ is static and shared. Constructing an InjectedMode sets it, and the value holds
    // until the next construction or set().
    explicit InjectedMode(ColourMode mode) { current_ = mode; }
    // Because it is static, it can be handed to the toolkit as a plain function without an
    // instance.
    static ColourMode current() { return current_; }
    static void set(ColourMode mode) { current_ = mode; }

private:
    // Starts as Layout until an instance or set() changes it.
    static inline ColourMode current_ = ColourMode::Layout;
};

// Exact per-channel equality with no tolerance. closeTo is used instead where the background
// picture is scaled or blended.
bool same(Colour a, Colour b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// How many pixels of `shot` inside the twips rectangle have exactly `colour`.
int pixelsOf(const Snapshot& shot, RECT twips, Colour colour, int dpi) {
    // Converts twips to pixels at the given dpi.
    const auto pixels = [dpi](int value) {
        return pixelsAt(value, dpi);
    };
    int count = 0;
    // The rectangle is half-open. Its bottom and right are clipped to the snapshot, so a rectangle
    // that runs past the window is not read outside the shot.
    for (int y = pixels(twips.top); y < std::min(pixels(twips.bottom), shot.height()); ++y) {
        for (int x = pixels(twips.left); x < std::min(pixels(twips.right), shot.width()); ++x) {
            // Only exact matches count, so anti-aliased glyph edges add nothing. The thresholds
            // callers use therefore count solid text pixels.
            count += same(shot.at(x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

// Counts the WM_SYSCOLORCHANGE messages a window receives.
class SysColorChangeCounter {
public:
    // Registers the subclass with id 1 and this object as reference data. The object must stay
    // alive and at the same address while the subclass is installed, which is why copying is
    // deleted.
    explicit SysColorChangeCounter(HWND window) : window_(window) {
        SetWindowSubclass(window_, count, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    // Removes the subclass with the same procedure and id before the pointer it carries goes away.
    ~SysColorChangeCounter() { RemoveWindowSubclass(window_, count, 1); }
    SysColorChangeCounter(const SysColorChangeCounter&) = delete;
    SysColorChangeCounter& operator=(const SysColorChangeCounter&) = delete;

    // Starts at zero when the subclass is installed, so earlier colour changes are not counted.
    int received = 0;

private:
    // Every message, counted or not, goes on through DefSubclassProc, so the list behaves as it
    // would without the counter.
    static LRESULT CALLBACK count(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR self) {
        if (message == WM_SYSCOLORCHANGE) {
            ++reinterpret_cast<SysColorChangeCounter*>(self)->received;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    HWND window_;
};

// Members are built in declaration order. The distinctive colours and the injected StartMode are
// in place before the toolkit is created, and are torn down after it in reverse order.
template <ColourMode StartMode> class PaintedColours : public testing::Test {
protected:
    void SetUp() override {
        // Puts the real cursor at a fixed place before the form starts.
        SetCursorPos(0, 0);
        toolkit_.start(actions_);
        // Processes the messages the start posts, including the first paint, before any test takes
        // a snapshot.
        pumpMessages();
    }

    HWND form() const { return toolkit_.window(); }
    int pixels(int twips) const { return pixelsAt(twips, toolkit_.dpi()); }
    // Reads a pixel given in twips, converted at the toolkit's current dpi.
    Colour at(const Snapshot& shot, int leftTwips, int topTwips) const {
        return shot.at(pixels(leftTwips), pixels(topTwips));
    }
    // The point lies inside CONFERMA's text rectangle and the confirm face. SendMessageW returns
    // only after the form has handled each message, so the click's effect is done when this
    // returns.
    void clickConfirm() {
        const LPARAM point = MAKELPARAM(pixels(720), pixels(1440));
        SendMessageW(form(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(form(), WM_LBUTTONUP, 0, point);
    }

    DistinctiveSystemColours colours_;
    InjectedMode mode_{StartMode};
    // The toolkit asks InjectedMode::current for the mode instead of asking the system.
    Win32Toolkit toolkit_{GetModuleHandleW(nullptr), InjectedMode::current};
    MainWindow actions_{toolkit_};
};

using HighContrastForm = PaintedColours<ColourMode::HighContrast>;
using LayoutColouredForm = PaintedColours<ColourMode::Layout>;

// Takes one snapshot and checks sample points in twips against the distinctive colours, then
// clicks CONFERMA and compares the result area with the bitmap loaded by id 102.
TEST_F(HighContrastForm, FormIsPaintedInTheSystemsColoursAndResultsStillShow) {
    const Colour window = distinctive(COLOR_WINDOW);
    const Colour windowText = distinctive(COLOR_WINDOWTEXT);
    struct Case {
        const char* what;
        int leftTwips;
        int topTwips;
        Colour colour;
    };
    const Case cases[] = {
        {"the ground where the background's orange band lies", 2000, 60, window},
        {"the empty result area, with no flower", 3900, 3300, window},
        {"the confirm face", 45, 1500, distinctive(COLOR_BTNFACE)},
        {"the confirm face's outline", 0, 1450, distinctive(COLOR_BTNTEXT)},
        {"the bottom band", 100, 4800, window},
        {"the top band's outline", 2000, 0, windowText},
        {"the result area's outline", 2000, 1560, windowText},
    };
    // All point and text checks read this one capture.
    const Snapshot shot(form());
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.what);
        const Colour seen = at(shot, expected.leftTwips, expected.topTwips);
        EXPECT_TRUE(same(seen, expected.colour)) << describe(seen);
    }
    // The texts, each in its colour inside its own rectangle.
    EXPECT_GT(pixelsOf(shot, {240, 280, 2175, 535}, windowText, toolkit_.dpi()), 40) << "Label1";
    // More than 40 pixels of the exact colour in the label's rectangle show that the text is
    // painted in that colour, without checking glyph shapes.
    EXPECT_GT(pixelsOf(shot, {240, 840, 2415, 1095}, windowText, toolkit_.dpi()), 40) << "Label2";
    EXPECT_GT(pixelsOf(shot, {0, 1320, 1455, 1575}, distinctive(COLOR_BTNTEXT), toolkit_.dpi()), 40)
        << "CONFERMA";
    EXPECT_GT(pixelsOf(shot, {240, 4410, 3855, 4890}, windowText, toolkit_.dpi()), 40)
        << "the credit line";

    // A result picture is drawn as it is.
    clickConfirm();
    const Snapshot withResult(form());
    // ASSERT_NE ends the test if the picture is not a Win32Picture, because the next lines
    // dereference it.
    const auto picture = toolkit_.loadBitmap(102);
    const auto* bitmap = dynamic_cast<const Win32Picture*>(picture.get());
    ASSERT_NE(bitmap, nullptr);
    // The result area in twips: from the top 1560, 4095 wide and 2895 high.
    const RECT area{pixels(0), pixels(1560), pixels(4095), pixels(1560 + 2895)};
    // A small distance shows the result picture is drawn unchanged even in high contrast.
    EXPECT_LT(pictureDistance(withResult, bitmap->bitmap(), area), 12);
}

// Gives the warning label text and shows the panel only for the capture, then hides it again. The
// snapshot is taken of the panel's own window, so its coordinates are relative to the panel.
TEST_F(HighContrastForm, PanelIsPaintedInTheSystemsColours) {
    const HWND panel = toolkit_.elementWindow(ElementId::Frame1);
    toolkit_.setLabelText(ElementId::Label4, "Scegliere un Mese dall'elenco");
    toolkit_.setPanelVisible(ElementId::Frame1, true);
    const Snapshot shot(panel);
    toolkit_.setPanelVisible(ElementId::Frame1, false);
    // A point on the panel's bar, which is expected in the highlight colour.
    const Colour bar = at(shot, 60, 780);
    EXPECT_TRUE(same(bar, distinctive(COLOR_HIGHLIGHT))) << "the bar " << describe(bar);
    const Colour ground = at(shot, 3780, 450);
    EXPECT_TRUE(same(ground, distinctive(COLOR_WINDOW))) << "the ground " << describe(ground);
    EXPECT_GT(pixelsOf(shot, {0, 600, 3735, 975}, distinctive(COLOR_HIGHLIGHTTEXT), toolkit_.dpi()),
              20)
        << "Premi ENTER";
    EXPECT_GT(pixelsOf(shot, {0, 240, 3735, 615}, distinctive(COLOR_WINDOWTEXT), toolkit_.dpi()),
              20)
        << "the warning";
}

// Starts in layout mode while the system colours are still the distinctive ones. This shows that
// only default label text follows them.
TEST_F(LayoutColouredForm, HighContrastTurnedOnAndOffWhileRunning) {
    // Outside high contrast the layout's colours stay whatever the system's
    // are; only the labels without a colour of their own take the system's
    // label text colour.
    const Snapshot before(form());
    const Colour lightGreen{192, 255, 192};
    const Colour darkBlue{0, 0, 192};
    const Colour orange{255, 189, 131};
    EXPECT_TRUE(same(at(before, 45, 1500), lightGreen)) << "the confirm face";
    EXPECT_TRUE(same(at(before, 100, 4800), darkBlue)) << "the bottom band";
    // A tolerance is used because the orange band comes from the background picture rather than a
    // flat fill.
    EXPECT_TRUE(closeTo(at(before, 2000, 60), orange, 16)) << "the orange band";
    // Label1 has no colour of its own, so its text is expected in the distinctive button-text
    // colour.
    EXPECT_GT(pixelsOf(before, {240, 280, 2175, 535}, distinctive(COLOR_BTNTEXT), toolkit_.dpi()),
              40)
        << "Label1";

    // The counters are installed after the distinctive colours were set, so that earlier
    // SetSysColors is not counted.
    SysColorChangeCounter ageList(toolkit_.elementWindow(ElementId::Combo1));
    SysColorChangeCounter monthList(toolkit_.elementWindow(ElementId::Combo2));
    struct Step {
        const char* what;
        ColourMode mode;
        UINT message;
        WPARAM wParam;
    };
    // Switches on and off twice. Each mode is reached once by WM_SETTINGCHANGE with
    // SPI_SETHIGHCONTRAST and once by WM_SYSCOLORCHANGE.
    const Step steps[] = {
        {"high contrast on, told by a setting change", ColourMode::HighContrast, WM_SETTINGCHANGE,
         SPI_SETHIGHCONTRAST},
        {"high contrast off, told by a colour change", ColourMode::Layout, WM_SYSCOLORCHANGE, 0},
        {"high contrast on, told by a colour change", ColourMode::HighContrast, WM_SYSCOLORCHANGE,
         0},
        {"high contrast off, told by a setting change", ColourMode::Layout, WM_SETTINGCHANGE,
         SPI_SETHIGHCONTRAST},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Pumping and then validating clears any pending update region. GetUpdateRect afterwards
        // then sees only invalidation caused by this step's message.
        pumpMessages();
        ValidateRect(form(), nullptr);
        // The mode is changed before the message, so the toolkit reads the new value when it is
        // told.
        InjectedMode::set(step.mode);
        SendMessageW(form(), step.message, step.wParam, 0);
        // With a null rectangle, GetUpdateRect returns nonzero only if part of the window is
        // waiting to be repainted.
        EXPECT_TRUE(GetUpdateRect(form(), nullptr, FALSE)) << "not repainted";
        const Snapshot after(form());
        if (step.mode == ColourMode::HighContrast) {
            EXPECT_TRUE(same(at(after, 2000, 60), distinctive(COLOR_WINDOW)));
        } else {
            // Returning to layout mode must reproduce the first capture pixel for pixel.
            EXPECT_EQ(after.pixels(), before.pixels()) << "not as before high contrast";
        }
    }
    // The lists are the system's controls: a colour change reaches them.
    EXPECT_EQ(ageList.received, 2);
    EXPECT_EQ(monthList.received, 2);
}

} // namespace
} // namespace brivana::window::win32
