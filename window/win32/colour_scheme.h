// The colours the form draws its elements in. Normally these are the
// layout's own (the pastel fills, the yellow credit line, the background
// picture). In the system's high-contrast mode the user's chosen colours
// take their place: the layout's would leave white or yellow system text
// unreadable over the pastel picture and fills.
#pragma once

#include "window/layout.h"

#include <windows.h>

#include <optional>
#include <variant>

namespace brivana::window::win32 {

enum class ColourMode { Layout, HighContrast };

// The parts of an element the form colours: the ground of the form and the
// panel, the text of a label or of the panel's caption, a rectangle's fill
// and its outline.
enum class DrawnPart { Ground, Text, Fill, Outline };

// One of the system's colours, by its GetSysColor index (COLOR_WINDOW, ...).
struct SystemColour {
    int index = COLOR_WINDOW;
    friend constexpr bool operator==(const SystemColour&, const SystemColour&) = default;
};

using SchemeColour = std::variant<Rgb, SystemColour>;

// The colour of one part of an element (Form1 for the form itself) in
// `mode`; empty where that part is not drawn (a rectangle without a fill,
// a part the element does not have).
std::optional<SchemeColour> schemeColour(ElementId element, DrawnPart part, ColourMode mode);

// Whether the background picture is drawn over the form's ground.
constexpr bool showsBackgroundPicture(ColourMode mode) {
    return mode == ColourMode::Layout;
}

COLORREF toColorRef(const SchemeColour& colour);

// High contrast when the system says it is on, the layout's colours otherwise.
ColourMode systemColourMode();

} // namespace brivana::window::win32
