#include "window/win32/colour_scheme.h"

#include <algorithm>
#include <array>

namespace brivana::window::win32 {

namespace {

struct HighContrastColour {
    ElementId element;
    DrawnPart part;
    int systemColour;
};

// Every drawn part in high contrast, each text in the partner of the ground
// it lies on. The confirm face is a button, so it takes the button colours.
// The credit band is plain static text and takes the window colours, kept
// apart from the form by its outline; the highlight colours would tell a
// high-contrast user that it is selected. The panel's bar, which carries the
// hint "Premi ENTER", stays a bar of its own in the highlight colours, a pair
// every high-contrast scheme keeps readable.
// clang-format off
constexpr std::array kHighContrastColours{
    HighContrastColour{ElementId::Form1,  DrawnPart::Ground,  COLOR_WINDOW},
    HighContrastColour{ElementId::Frame1, DrawnPart::Ground,  COLOR_WINDOW},
    HighContrastColour{ElementId::Frame1, DrawnPart::Text,    COLOR_WINDOWTEXT},
    HighContrastColour{ElementId::Label6, DrawnPart::Text,    COLOR_HIGHLIGHTTEXT},
    HighContrastColour{ElementId::Shape5, DrawnPart::Fill,    COLOR_HIGHLIGHT},
    HighContrastColour{ElementId::Shape5, DrawnPart::Outline, COLOR_WINDOWTEXT},
    HighContrastColour{ElementId::Label4, DrawnPart::Text,    COLOR_WINDOWTEXT},
    HighContrastColour{ElementId::Shape4, DrawnPart::Outline, COLOR_WINDOWTEXT},
    HighContrastColour{ElementId::Label3, DrawnPart::Text,    COLOR_BTNTEXT},
    HighContrastColour{ElementId::Label5, DrawnPart::Text,    COLOR_WINDOWTEXT},
    HighContrastColour{ElementId::Shape3, DrawnPart::Fill,    COLOR_WINDOW},
    HighContrastColour{ElementId::Shape3, DrawnPart::Outline, COLOR_WINDOWTEXT},
    HighContrastColour{ElementId::Shape2, DrawnPart::Fill,    COLOR_BTNFACE},
    HighContrastColour{ElementId::Shape2, DrawnPart::Outline, COLOR_BTNTEXT},
    HighContrastColour{ElementId::Label2, DrawnPart::Text,    COLOR_WINDOWTEXT},
    HighContrastColour{ElementId::Label1, DrawnPart::Text,    COLOR_WINDOWTEXT},
    HighContrastColour{ElementId::Shape1, DrawnPart::Outline, COLOR_WINDOWTEXT},
};
// clang-format on

// A label without a colour of its own draws in the system's default label
// text colour; a rectangle's outline is a thin black line.
constexpr SchemeColour kDefaultLabelText = SystemColour{COLOR_BTNTEXT};
constexpr SchemeColour kOutline = Rgb{0, 0, 0};

std::optional<SchemeColour> highContrastColour(ElementId element, DrawnPart part) {
    const auto found = std::ranges::find_if(kHighContrastColours, [&](const auto& entry) {
        return entry.element == element && entry.part == part;
    });
    if (found == kHighContrastColours.end()) {
        return std::nullopt;
    }
    return SystemColour{found->systemColour};
}

// The system's window colours for a panel, the layout's own for the rest.
std::optional<SchemeColour> layoutColour(const ElementSpec& spec, DrawnPart part) {
    const bool systemGround = spec.look.ground == Ground::SystemWindow;
    switch (part) {
    case DrawnPart::Ground:
        return systemGround ? std::optional<SchemeColour>(SystemColour{COLOR_WINDOW})
                            : std::nullopt;
    case DrawnPart::Text:
        if (systemGround) {
            return SystemColour{COLOR_WINDOWTEXT};
        }
        if (spec.kind != ElementKind::Label) {
            return std::nullopt;
        }
        return spec.look.textColour ? SchemeColour(*spec.look.textColour) : kDefaultLabelText;
    case DrawnPart::Fill:
        return spec.look.fill ? std::optional<SchemeColour>(*spec.look.fill) : std::nullopt;
    case DrawnPart::Outline:
        return spec.kind == ElementKind::Rectangle ? std::optional(kOutline) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<SchemeColour> schemeColour(ElementId element, DrawnPart part, ColourMode mode) {
    if (mode == ColourMode::HighContrast) {
        return highContrastColour(element, part);
    }
    if (element == ElementId::Form1) {
        return part == DrawnPart::Ground ? std::optional<SchemeColour>(kForm.background)
                                         : std::nullopt;
    }
    const ElementSpec* spec = findElement(element);
    return spec ? layoutColour(*spec, part) : std::nullopt;
}

COLORREF toColorRef(const SchemeColour& colour) {
    if (const auto* system = std::get_if<SystemColour>(&colour)) {
        return GetSysColor(system->index);
    }
    const Rgb& rgb = std::get<Rgb>(colour);
    return RGB(rgb.red, rgb.green, rgb.blue);
}

ColourMode systemColourMode() {
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    const bool on = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) &&
                    (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
    return on ? ColourMode::HighContrast : ColourMode::Layout;
}

} // namespace brivana::window::win32
