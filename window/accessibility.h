// What assistive technology (a screen reader, speech control, a browser's
// accessibility tree) finds of the window, written once for every backend:
// which elements it sees, in which reading order, in which role, what names
// them, the verb of the confirm control and the words a result is announced
// by. Each backend maps these facts to its own accessibility API.
//
// Rectangles are drawing only, the hidden push button is never used by the
// user and the top band's hover area never holds a picture: none of them is
// exposed. A label's internal name ("Label4") is never read out, not even as
// the placeholder text it holds before the program gives it one.
#pragma once

#include "window/layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brivana::window {

enum class AccessibleRole {
    Window,     // the form, named by its title
    Grouping,   // the warning panel, named by its caption
    StaticText, // a label, named by its text
    PushButton, // the confirm control, named by its text, with one action
    ComboBox,   // an editable drop-down list, named by its label, its text the value
    Graphic,    // the result area, named by its picture; not visible while empty
};

// Where an exposed element's accessible name comes from.
enum class AccessibleNameSource {
    Title,      // the window's title
    OwnText,    // the element's own text or caption
    LabelledBy, // the text of the label the layout names in Look::labelledBy
    Picture,    // the name of the picture it shows (resultPictureName)
};

struct AccessibleSpec {
    ElementId id;
    AccessibleRole role;
    AccessibleNameSource name;
};

// The window's children in reading order: each label before the list it
// names, then the confirm control, the result, the warning panel (while it
// shows) and the credit line.
inline constexpr std::array<AccessibleSpec, 8> kFormReadingOrder{{
    {ElementId::Label1, AccessibleRole::StaticText, AccessibleNameSource::OwnText},
    {ElementId::Combo1, AccessibleRole::ComboBox, AccessibleNameSource::LabelledBy},
    {ElementId::Label2, AccessibleRole::StaticText, AccessibleNameSource::OwnText},
    {ElementId::Combo2, AccessibleRole::ComboBox, AccessibleNameSource::LabelledBy},
    {ElementId::Label3, AccessibleRole::PushButton, AccessibleNameSource::OwnText},
    {ElementId::Image1, AccessibleRole::Graphic, AccessibleNameSource::Picture},
    {ElementId::Frame1, AccessibleRole::Grouping, AccessibleNameSource::OwnText},
    {ElementId::Label5, AccessibleRole::StaticText, AccessibleNameSource::OwnText},
}};

// The warning panel's children in reading order: the warning, then the hint.
inline constexpr std::array<AccessibleSpec, 2> kPanelReadingOrder{{
    {ElementId::Label4, AccessibleRole::StaticText, AccessibleNameSource::OwnText},
    {ElementId::Label6, AccessibleRole::StaticText, AccessibleNameSource::OwnText},
}};

inline constexpr AccessibleSpec kFormAccessible{ElementId::Form1, AccessibleRole::Window,
                                                AccessibleNameSource::Title};

// The exposed children of a surface (Form1 or Frame1) in reading order;
// empty for any other element.
std::span<const AccessibleSpec> accessibleChildren(ElementId surface);

// The entry of an exposed element (Form1 included), or nullptr for an element
// assistive technology does not see.
const AccessibleSpec* findAccessible(ElementId id);

// The surface whose children an exposed element is among: its panel, or the
// window.
ElementId accessibleSurface(ElementId element);

// The element's place among its surface's children, counted from 0; nullopt
// when it is not exposed.
std::optional<int> readingPlace(ElementId element);

// The one action of the confirm control, as assistive technology offers it.
inline constexpr std::string_view kPressActionName = "Premi";

// A label's text as it is read: empty while the label still holds its own
// internal name as a placeholder.
std::string_view readableText(ElementId label, std::string_view text);

// The name of a result picture, from its bitmap id: the picture area's name
// and its text alternative. Empty for any other id.
std::string_view resultPictureName(std::uint16_t bitmapId);

// The words assistive technology announces when a result picture appears,
// while the focus stays where it is: the picture's name. Every confirm
// announces again, also when the same picture shows twice in a row; a
// cleared result announces nothing.
std::string_view resultAnnouncement(std::uint16_t bitmapId);

} // namespace brivana::window
