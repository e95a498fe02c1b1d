// What assistive technology (a screen reader, speech control) finds of the
// window: each element in the part it plays for the user, named by what a
// sighted user reads there, in reading order.
//
// - The window: a window named by its title.
// - Labels: static text; the label that stands in for a push button (see
//   TextLabel::setPressAction) is a push button with one action, press.
// - The lists: combo boxes named by their labels, their text as the value.
// - Picture areas: graphics named after the picture they show, not visible
//   while they are empty.
// - The warning panel: a panel named by its caption, with its texts.
// Rectangles are drawing only and the hidden push button is never used by
// the user: neither is in the tree. An element's internal name is never read
// out, not even as the placeholder text a label holds before it is set.
#pragma once

namespace brivana::window::qt {

// Installs the interfaces above for the window's elements. Call it before the
// first element is created: Qt keeps the interface an object was first given.
void installAccessibleInterfaces();

} // namespace brivana::window::qt
