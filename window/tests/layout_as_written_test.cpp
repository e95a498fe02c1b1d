// The window's layout written out element by element from its design (place
// in twips, parent, kind, text, font, colours, alignment, keyboard order,
// hidden at start), compared field by field with the program's own table.
// Nothing here is read from that table: a slip in it shows as a difference.
#include "window/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

namespace brivana::window {

// Readable values in failure messages.
void PrintTo(const Rgb& colour, std::ostream* out) {
    *out << "(" << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue} << ")";
}

// Indexes the names by the enumerator's value, so this list must follow the enum's order. at()
// throws if a kind beyond the sixth is printed.
void PrintTo(ElementKind kind, std::ostream* out) {
    constexpr std::array<const char*, 6> kNames = {"panel",          "label",       "rectangle",
                                                   "drop-down list", "push button", "picture area"};
    *out << kNames.at(static_cast<std::size_t>(kind));
}

} // namespace brivana::window

namespace {

using brivana::window::ElementKind;
using brivana::window::ElementSpec;
using brivana::window::findElement;
using brivana::window::Ground;
using brivana::window::kForm;
using brivana::window::kLayout;
using brivana::window::kNoTabIndex;
using brivana::window::Rgb;
using brivana::window::TextAlignment;

struct Font {
    // Fractional point sizes such as 8.25 are compared exactly by the tests, so table values must
    // match exactly.
    double points;
    bool bold;
};

// One row of the design. `font` empty: no font of the element's own (the
// window's, or for the panel's children the panel's). `text` empty: none.
struct WrittenElement {
    std::string_view name;
    ElementKind kind;
    std::array<int, 4> rect; // left, top, width, height in twips
    std::string_view parent; // empty: the window itself
    std::string_view text;
    std::optional<Font> font;
    std::optional<Rgb> textColour;
    std::optional<Rgb> fill;
    // Compared for every element, including shapes and pictures that show no text, which therefore
    // carry Left.
    TextAlignment alignment;
    Ground ground;
    // Drawing-only elements use None (kNoTabIndex); it is compared like any other index.
    int tabIndex;
    bool hiddenAtStart;
};

// Prints a row as its element name, so a failing parameter is reported by name.
void PrintTo(const WrittenElement& element, std::ostream* out) {
    *out << element.name;
}

// Short aliases keep each row of the table below within readable columns.
constexpr auto Panel = ElementKind::Panel;
constexpr auto Label = ElementKind::Label;
constexpr auto Rectangle = ElementKind::Rectangle;
constexpr auto List = ElementKind::DropDownList;
constexpr auto Button = ElementKind::PushButton;
constexpr auto Picture = ElementKind::PictureArea;
constexpr auto Left = TextAlignment::Left;
constexpr auto Centre = TextAlignment::Centre;
constexpr auto Clear = Ground::Transparent;
constexpr auto SystemWindow = Ground::SystemWindow;
constexpr int None = kNoTabIndex;
constexpr std::optional<Font> NoFont;
constexpr std::optional<Rgb> NoColour;
// Names are rounded; the values are the exact sizes in points.
constexpr Font Bold8{8.25, true};
constexpr Font Bold9{9.75, true};
constexpr Font Bold13{13.5, true};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Yellow{255, 255, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb DarkBlue{0, 0, 192};
constexpr Rgb LightGreen{192, 255, 192};

// In stacking order, top first. Label5's credit line is the implementer's
// own text and is checked apart.
// clang-format off
const WrittenElement kWrittenLayout[] = {
    // name      kind       left  top   width height parent    text                     font        text colour fill        align   ground        tab   hidden
    {"Frame1",   Panel,     {120, 2400, 3855, 975},  "",       "ATTENZIONE",            Bold8,      NoColour,   NoColour,   Left,   SystemWindow, 7,    true},
    {"Label6",   Label,     {0,   600,  3735, 375},  "Frame1", "Premi ENTER",           Bold13,     White,      NoColour,   Centre, Clear,        9,    false},
    {"Shape5",   Rectangle, {0,   600,  3855, 375},  "Frame1", "",                      NoFont,     NoColour,   Blue,       Left,   Clear,        None, false},
    {"Label4",   Label,     {0,   240,  3735, 375},  "Frame1", "Label4",                NoFont,     NoColour,   NoColour,   Centre, Clear,        8,    false},
    {"Combo2",   List,      {2640, 840,  1095, 315}, "",       "Combo2",                NoFont,     NoColour,   NoColour,   Left,   Clear,        1,    false},
    {"Command1", Button,    {1200, 2880, 1455, 375}, "",       "Command1",              NoFont,     NoColour,   NoColour,   Left,   Clear,        2,    true},
    {"Combo1",   List,      {2640, 240,  615,  315}, "",       "Combo1",                NoFont,     NoColour,   NoColour,   Left,   Clear,        0,    false},
    {"Shape4",   Rectangle, {0,   1560, 4095, 2895}, "",       "",                      NoFont,     NoColour,   NoColour,   Left,   Clear,        None, false},
    {"Label3",   Label,     {0,   1320, 1455, 255},  "",       "CONFERMA",              Bold9,      NoColour,   NoColour,   Centre, Clear,        5,    false},
    {"Image2",   Picture,   {0,   0,    4095, 1575}, "",       "",                      NoFont,     NoColour,   NoColour,   Left,   Clear,        None, false},
    {"Image1",   Picture,   {0,   1560, 4095, 2895}, "",       "",                      NoFont,     NoColour,   NoColour,   Left,   Clear,        None, false},
    {"Label5",   Label,     {240, 4410, 3615, 495},  "",       {},                      Bold9,      Yellow,     NoColour,   Centre, Clear,        6,    false},
    {"Shape3",   Rectangle, {0,   4440, 4095, 495},  "",       "",                      NoFont,     NoColour,   DarkBlue,   Left,   Clear,        None, false},
    {"Shape2",   Rectangle, {0,   1320, 1455, 255},  "",       "",                      NoFont,     NoColour,   LightGreen, Left,   Clear,        None, false},
    {"Label2",   Label,     {240, 840,  2175, 255},  "",       "Mese del Concepimento", Bold8,      NoColour,   NoColour,   Left,   Clear,        4,    false},
    {"Label1",   Label,     {240, 280,  1935, 255},  "",       "Età del Concepimento",  Bold8,      NoColour,   NoColour,   Left,   Clear,        3,    false},
    {"Shape1",   Rectangle, {0,   0,    4095, 1575}, "",       "",                      NoFont,     NoColour,   NoColour,   Left,   Clear,        None, false},
};
// clang-format on

std::string_view parentName(const ElementSpec& spec) {
    // An element with no parent gives an empty view, matching the table's "" for the window
    // itself. A parent id is assumed to resolve through findElement.
    return spec.parent ? findElement(*spec.parent)->name : std::string_view();
}

// Linear search for the first element with this name; nullptr when no element has it.
const ElementSpec* byName(std::string_view name) {
    for (const ElementSpec& spec : kLayout) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

// Parameterised over kWrittenLayout: one AsDesigned test per written row.
class LayoutAsWritten : public ::testing::TestWithParam<WrittenElement> {};

// The program's table holds the element as designed.
TEST_P(LayoutAsWritten, AsDesigned) {
    const WrittenElement& written = GetParam();
    const ElementSpec* spec = byName(written.name);
    // Stops this row when the name is absent, so `spec` is never dereferenced as null.
    ASSERT_NE(spec, nullptr) << written.name << " is missing from the table";

    EXPECT_EQ(spec->kind, written.kind) << "kind";
    const auto& [left, top, width, height] = written.rect;
    EXPECT_EQ(std::tuple(spec->rect.left, spec->rect.top, spec->rect.width, spec->rect.height),
              std::tuple(left, top, width, height))
        << "rectangle in twips (left, top, width, height)";
    EXPECT_EQ(parentName(*spec), written.parent) << "parent";
    // Label5's row holds no text; its credit line is checked on its own below.
    if (written.name != "Label5") {
        EXPECT_EQ(spec->look.text, written.text) << "text";
    }
    // Presence is compared first. Size and weight are compared only when both sides have a font,
    // so an empty optional is never dereferenced.
    EXPECT_EQ(spec->look.font.has_value(), written.font.has_value()) << "a font of its own";
    if (spec->look.font && written.font) {
        EXPECT_EQ(spec->look.font->points, written.font->points) << "font size";
        EXPECT_EQ(spec->look.font->bold, written.font->bold) << "bold";
    }
    // An absent colour equals only an absent colour: an element must not gain a colour of its own.
    EXPECT_EQ(spec->look.textColour, written.textColour) << "text colour";
    EXPECT_EQ(spec->look.fill, written.fill) << "fill";
    EXPECT_EQ(spec->look.alignment, written.alignment) << "alignment";
    EXPECT_EQ(spec->look.ground, written.ground) << "background";
    EXPECT_EQ(spec->tabIndex, written.tabIndex) << "tab index";
    EXPECT_EQ(spec->look.hiddenAtStart, written.hiddenAtStart) << "hidden at start";
}

// The name generator appends each element's name to its test name, so names must be unique and
// usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Elements, LayoutAsWritten, ::testing::ValuesIn(kWrittenLayout),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutAsWrittenOrder, TheTableHoldsTheSeventeenElementsInStackingOrder) {
    // Equal sizes are asserted first so both tables can be indexed by the same position. Position
    // 0 is the top of the stacking order.
    ASSERT_EQ(kLayout.size(), std::size(kWrittenLayout));
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        EXPECT_EQ(kLayout[i].name, kWrittenLayout[i].name) << "place " << i << " from the top";
    }
}

TEST(LayoutAsWrittenOrder, TheCreditLineIsOneLineOfText) {
    const std::string_view credit = byName("Label5")->look.text;
    EXPECT_FALSE(credit.empty());
    // The credit must be non-empty and hold no line break.
    EXPECT_EQ(credit.find('\n'), std::string_view::npos);
}

TEST(LayoutAsWrittenForm, TheWindowAsDesigned) {
    EXPECT_EQ(kForm.name, "Form1");
    EXPECT_EQ(kForm.title, "Brivana");
    // The client area is given in twips: at 96 dpi, 4020 by 4890 twips gives the 268 by 326 pixels
    // that layout_test expects.
    EXPECT_EQ(std::tuple(kForm.clientWidth, kForm.clientHeight), std::tuple(4020, 4890));
    EXPECT_EQ(kForm.background, (Rgb{255, 255, 255}));
    EXPECT_EQ(kForm.font.points, 8.25);
    EXPECT_FALSE(kForm.font.bold);
    EXPECT_EQ(brivana::window::kFontFace, "MS Sans Serif");
}

} // namespace
