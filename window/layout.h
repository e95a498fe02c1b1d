// The window's layout as one constant table, written once and read by every
// backend: each element with its kind, twips rectangle, parent, look,
// stacking and keyboard order, and the mouse regions that follow from it.
// Plain data and a few pure functions; the actions live in main_window.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brivana::window {

// Every element of the window, named by its kind and number.
enum class ElementId {
    Form1,
    Frame1,
    Label6,
    Shape5,
    Label4,
    Combo2,
    Command1,
    Combo1,
    Shape4,
    Label3,
    Image2,
    Image1,
    Label5,
    Shape3,
    Shape2,
    Label2,
    Label1,
    Shape1,
};

// Positions and sizes are in twips, 1/1440 inch: 15 twips per pixel at 96 dpi.
inline constexpr int kTwipsPerInch = 1440;

// The dpi the layout was drawn at: there, one background picture pixel lies
// on one screen pixel.
inline constexpr int kDesignDpi = 96;

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr int right() const { return left + width; }
    constexpr int bottom() const { return top + height; }
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr bool contains(int x, int y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

// Twips to pixels at `dpi` logical dots per inch, rounded to the nearest pixel.
constexpr int twipsToPixels(int twips, double dpi) {
    const double pixels = twips * dpi / kTwipsPerInch;
    return static_cast<int>(pixels < 0 ? pixels - 0.5 : pixels + 0.5);
}

// Both edges are rounded, so elements that meet in twips meet in pixels.
constexpr PixelRect toPixels(const TwipsRect& rect, double dpi) {
    const int left = twipsToPixels(rect.left, dpi);
    const int top = twipsToPixels(rect.top, dpi);
    return {left, top, twipsToPixels(rect.right(), dpi) - left,
            twipsToPixels(rect.bottom(), dpi) - top};
}

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// Every text of the window is set in this face; a backend that lacks it uses
// the nearest sans-serif face at the same sizes and weights.
inline constexpr std::string_view kFontFace = "MS Sans Serif";

struct FontSpec {
    double points = 8.25;
    bool bold = false;
};

enum class ElementKind { Panel, Label, Rectangle, DropDownList, PushButton, PictureArea };

enum class TextAlignment { Left, Centre };

// What lies behind an element's text: nothing (the elements below show
// through), or the system's window colours (window background, window text).
enum class Ground { Transparent, SystemWindow };

struct Look {
    std::string_view text;         // text or caption; empty for none
    std::optional<Rgb> textColour; // the toolkit's default text colour when empty
    std::optional<FontSpec> font;  // the window's font when empty
    TextAlignment alignment = TextAlignment::Left;
    Ground ground = Ground::Transparent;
    std::optional<Rgb> fill; // rectangles: solid fill; empty is outline only
    bool hiddenAtStart = false;
    std::optional<ElementId> labelledBy; // the label whose text names this element
};

inline constexpr int kNoTabIndex = -1;

struct ElementSpec {
    ElementId id;
    std::string_view name;
    ElementKind kind;
    TwipsRect rect;                  // relative to the parent's top-left corner
    std::optional<ElementId> parent; // empty: placed on the window itself
    Look look;
    int tabIndex = kNoTabIndex;
};

struct FormSpec {
    std::string_view name;
    std::string_view title;
    int clientWidth;  // twips
    int clientHeight; // twips
    Rgb background;   // under the background picture
    FontSpec font;    // the window's own font, also that of the lists and the button
};

inline constexpr FormSpec kForm{
    .name = "Form1",
    .title = "Brivana",
    .clientWidth = 4020,
    .clientHeight = 4890,
    .background = {255, 255, 255},
    .font = {8.25, false},
};

inline constexpr std::string_view kCreditLine = "Brivana 1.0 · solo per gioco";

// The elements in stacking order, top first: an element drawn earlier catches
// the mouse before the elements after it that it overlaps. The lists, the
// panel and the button are windows of their own and always lie above the
// labels, pictures and rectangles.
// Each entry names only the parts of its look that differ from the defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// clang-format off
inline constexpr std::array<ElementSpec, 17> kLayout{{
    {ElementId::Frame1, "Frame1", ElementKind::Panel, {120, 2400, 3855, 975}, {},
     {.text = "ATTENZIONE", .font = FontSpec{8.25, true}, .ground = Ground::SystemWindow,
      .hiddenAtStart = true}, 7},
    {ElementId::Label6, "Label6", ElementKind::Label, {0, 600, 3735, 375}, ElementId::Frame1,
     {.text = "Premi ENTER", .textColour = Rgb{255, 255, 255}, .font = FontSpec{13.5, true},
      .alignment = TextAlignment::Centre}, 9},
    {ElementId::Shape5, "Shape5", ElementKind::Rectangle, {0, 600, 3855, 375}, ElementId::Frame1,
     {.fill = Rgb{0, 0, 255}}},
    {ElementId::Label4, "Label4", ElementKind::Label, {0, 240, 3735, 375}, ElementId::Frame1,
     {.text = "Label4", .alignment = TextAlignment::Centre}, 8},
    {ElementId::Combo2, "Combo2", ElementKind::DropDownList, {2640, 840, 1095, 315}, {},
     {.text = "Combo2", .labelledBy = ElementId::Label2}, 1},
    {ElementId::Command1, "Command1", ElementKind::PushButton, {1200, 2880, 1455, 375}, {},
     {.text = "Command1", .hiddenAtStart = true}, 2},
    {ElementId::Combo1, "Combo1", ElementKind::DropDownList, {2640, 240, 615, 315}, {},
     {.text = "Combo1", .labelledBy = ElementId::Label1}, 0},
    {ElementId::Shape4, "Shape4", ElementKind::Rectangle, {0, 1560, 4095, 2895}, {}, {}},
    {ElementId::Label3, "Label3", ElementKind::Label, {0, 1320, 1455, 255}, {},
     {.text = "CONFERMA", .font = FontSpec{9.75, true}, .alignment = TextAlignment::Centre}, 5},
    {ElementId::Image2, "Image2", ElementKind::PictureArea, {0, 0, 4095, 1575}, {}, {}},
    {ElementId::Image1, "Image1", ElementKind::PictureArea, {0, 1560, 4095, 2895}, {}, {}},
    {ElementId::Label5, "Label5", ElementKind::Label, {240, 4410, 3615, 495}, {},
     {.text = kCreditLine, .textColour = Rgb{255, 255, 0}, .font = FontSpec{9.75, true},
      .alignment = TextAlignment::Centre}, 6},
    {ElementId::Shape3, "Shape3", ElementKind::Rectangle, {0, 4440, 4095, 495}, {},
     {.fill = Rgb{0, 0, 192}}},
    {ElementId::Shape2, "Shape2", ElementKind::Rectangle, {0, 1320, 1455, 255}, {},
     {.fill = Rgb{192, 255, 192}}},
    {ElementId::Label2, "Label2", ElementKind::Label, {240, 840, 2175, 255}, {},
     {.text = "Mese del Concepimento", .font = FontSpec{8.25, true}}, 4},
    {ElementId::Label1, "Label1", ElementKind::Label, {240, 280, 1935, 255}, {},
     {.text = "Età del Concepimento", .font = FontSpec{8.25, true}}, 3},
    {ElementId::Shape1, "Shape1", ElementKind::Rectangle, {0, 0, 4095, 1575}, {}, {}},
}};
// clang-format on
#pragma GCC diagnostic pop

// The table entry of an element, or nullptr for Form1, the window itself.
const ElementSpec* findElement(ElementId id);

// Labels and picture areas catch the mouse; rectangles are drawing only, and
// the lists, the panel and the button are windows that report on their own.
constexpr bool catchesWindowMouse(ElementKind kind) {
    return kind == ElementKind::Label || kind == ElementKind::PictureArea;
}

// The element of the window's own surface that a mouse event at (x, y) pixels
// of the client area goes to: the topmost label or picture area there, or
// nothing (the window's bare surface, or a rectangle).
std::optional<ElementId> windowMouseTarget(int x, int y, double dpi);

} // namespace brivana::window
