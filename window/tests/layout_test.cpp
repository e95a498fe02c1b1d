/*
 * Checks the mapping from twips to pixels, hit-testing of the window at a pixel point, the
 * mouse-move report for an element, and rules the layout table must keep. Twips become pixels at
 * 1440 per inch, which is 15 per pixel at 96 dpi. Both edges of a rectangle are rounded and the
 * size is their difference, so neighbouring rectangles share an edge. Hit-testing walks the layout
 * table's stacking order, top first. Only labels and pictures that are shown can be hit; shapes,
 * lists and hidden elements are passed over.
 */
#include "window/main_window.h"
#include "window/toolkit_port.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using brivana::window::describeMouseMove;
using brivana::window::ElementId;
using brivana::window::findElement;
using brivana::window::kForm;
using brivana::window::kLayout;
using brivana::window::MouseMove;
using brivana::window::PixelRect;
using brivana::window::PointerKeys;
using brivana::window::toPixels;
using brivana::window::TwipsRect;
using brivana::window::windowMouseTarget;

struct PixelCase {
    const char* name;
    TwipsRect twips;
    double dpi;
    PixelRect pixels;
};

TEST(TwipsToPixels, RoundsBothEdgesSoNeighboursMeet) {
    // Label1 at 96 dpi: left 240/15 = 16, top 280/15 ≈ 18.67 → 19, right 2175/15 = 145, bottom
    // 535/15 ≈ 35.67 → 36, giving width 129 and height 17. Image1's right edge 4095/15 = 273 lies
    // past the client width of 268.
    const PixelCase cases[] = {
        {"client area at 96 dpi",
         {0, 0, kForm.clientWidth, kForm.clientHeight},
         96,
         {0, 0, 268, 326}},
        {"client area at 192 dpi",
         {0, 0, kForm.clientWidth, kForm.clientHeight},
         192,
         {0, 0, 536, 652}},
        {"result area overhangs the client",
         findElement(ElementId::Image1)->rect,
         96,
         {0, 104, 273, 193}},
        {"Label1 off the pixel grid", findElement(ElementId::Label1)->rect, 96, {16, 19, 129, 17}},
        {"Label1 at 120 dpi", findElement(ElementId::Label1)->rect, 120, {20, 23, 161, 22}},
        {"confirm face", findElement(ElementId::Shape2)->rect, 96, {0, 88, 97, 17}},
    };
    for (const PixelCase& c : cases) {
        const PixelRect got = toPixels(c.twips, c.dpi);
        EXPECT_EQ(std::tuple(got.left, got.top, got.width, got.height),
                  std::tuple(c.pixels.left, c.pixels.top, c.pixels.width, c.pixels.height))
            << c.name;
    }
}

// `target` empty means no element is hit, only the bare window.
struct TargetCase {
    int x;
    int y;
    std::optional<ElementId> target;
};

// Turns a target into a name, so a failure shows which element was hit.
std::string describe(std::optional<ElementId> id) {
    return id ? std::string(findElement(*id)->name) : std::string("the bare window");
}

// Points in pixels at 96 dpi, 15 twips per pixel.
TEST(WindowMouseTarget, FollowsTheStackingOrderOfLabelsAndPictures) {
    // Label3 covers pixels 0–96 across and 88–104 down, and it lies above Image2. Image2 covers
    // rows 0–104, so it hides Label1 and Label2 and wins row 104, which it shares with Image1.
    // Image1 takes rows 105–296. Label5 spans 16–256 across from row 294, but only shows once
    // Image1 ends. Right and bottom edges are exclusive.
    const TargetCase cases[] = {
        {0, 0, ElementId::Image2},     {267, 0, ElementId::Image2},
        {20, 25, ElementId::Image2},  // over "Età del Concepimento": the picture lies above
        {20, 60, ElementId::Image2},  // over "Mese del Concepimento"
        {190, 20, ElementId::Image2}, // beside the age list: the list is a window of its own
        {0, 88, ElementId::Label3},    {96, 88, ElementId::Label3},  // top corners of the label
        {0, 104, ElementId::Label3},   {96, 104, ElementId::Label3}, // bottom corners
        {97, 88, ElementId::Image2},   {97, 104, ElementId::Image2}, // right of the label
        {0, 87, ElementId::Image2},                                  // just above it
        {150, 104, ElementId::Image2}, // the strip where both pictures overlap
        {0, 105, ElementId::Image1},   {150, 105, ElementId::Image1},
        {267, 296, ElementId::Image1},                                // last row of the result area
        {16, 297, ElementId::Label5},  {256, 325, ElementId::Label5}, // the credit line
        {15, 300, std::nullopt},       {257, 300, std::nullopt},      // beside it, over the band
    };
    for (const TargetCase& c : cases) {
        EXPECT_EQ(describe(windowMouseTarget(c.x, c.y, 96)), describe(c.target))
            << "at (" << c.x << ", " << c.y << ")";
    }
}

TEST(WindowMouseTarget, ScalesWithTheScreensResolution) {
    // At 192 dpi there are 7.5 twips per pixel. Label3's right edge 1455/7.5 = 194 makes column
    // 193 its last. Its bottom 1575/7.5 = 210 makes row 209 its last, and row 210 belongs to
    // Image1.
    EXPECT_EQ(windowMouseTarget(193, 209, 192), ElementId::Label3);
    EXPECT_EQ(windowMouseTarget(194, 209, 192), ElementId::Image2);
    EXPECT_EQ(windowMouseTarget(0, 210, 192), ElementId::Image1);
}

// Label3 lies from 0 to 1455 twips across and 1320 to 1575 down: its corner
// is at (0, 88) pixels at 96 dpi and (0, 110) at 120 dpi.
TEST(MouseMoveReport, NumbersButtonsAndKeysAndMeasuresFromTheElementInTwips) {
    struct Case {
        const char* name;
        int x;
        int y;
        double dpi;
        PointerKeys keys;
        MouseMove expected;
    };
    // Buttons sum to left 1, right 2, middle 4. Keys sum to Shift 1, Ctrl 2, Alt 4. The position
    // is measured from Label3's corner in twips: at 96 dpi (10, 98) is 10 by 10 pixels in, which
    // gives 150 and 150. At 120 dpi, with 12 twips per pixel, (12, 122) gives 144 and 144.
    const Case cases[] = {
        {"nothing held", 10, 98, 96, {}, {0, 0, 150, 150}},
        {"left and Shift", 0, 88, 96, {.left = true, .shift = true}, {1, 1, 0, 0}},
        {"right and Ctrl", 1, 89, 96, {.right = true, .control = true}, {2, 2, 15, 15}},
        {"middle and Alt", 1, 89, 96, {.middle = true, .alt = true}, {4, 4, 15, 15}},
        {"all at once", 1, 89, 96, {true, true, true, true, true, true}, {7, 7, 15, 15}},
        {"at 120 dpi", 12, 122, 120, {}, {0, 0, 144, 144}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MouseMove move = describeMouseMove(ElementId::Label3, c.x, c.y, c.dpi, c.keys);
        EXPECT_EQ(move.buttons, c.expected.buttons);
        EXPECT_EQ(move.shift, c.expected.shift);
        EXPECT_EQ(move.x, c.expected.x);
        EXPECT_EQ(move.y, c.expected.y);
    }
}

// Element names must be unique and must differ from the window's. Non-negative tab indices must be
// unique; negative ones are skipped.
TEST(Layout, NamesAreUniqueAndChildrenSitInsideTheirPanel) {
    std::set<std::string_view> names{kForm.name};
    std::set<int> tabIndices;
    for (const auto& spec : kLayout) {
        EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
        if (spec.tabIndex >= 0) {
            EXPECT_TRUE(tabIndices.insert(spec.tabIndex).second) << spec.name;
        }
        if (spec.parent) {
            const auto& panel = findElement(*spec.parent)->rect;
            // A child's rectangle is measured from its panel, so its right and bottom edges are
            // compared with the panel's width and height. Left and top are not checked.
            EXPECT_LE(spec.rect.right(), panel.width) << spec.name;
            EXPECT_LE(spec.rect.bottom(), panel.height) << spec.name;
        }
    }
    // The window has no entry of its own among the elements: findElement gives nullptr for it.
    EXPECT_EQ(findElement(ElementId::Form1), nullptr);
}

} // namespace
