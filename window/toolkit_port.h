// The operations the window code needs from a windowing toolkit, and the
// notifications the toolkit delivers back. The layout and the actions talk
// only to these two interfaces; a backend (Qt on Linux) implements them.
#pragma once

#include "core/prediction.h"
#include "window/layout.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace brivana::window {

// A picture or a cursor loaded from the embedded resources. Each load returns
// a fresh object; the element that shows it owns it until it is replaced or
// cleared.
class Picture {
public:
    virtual ~Picture() = default;
};

class Cursor {
public:
    virtual ~Cursor() = default;
};

enum class MessageBoxAnswer { Ok, Cancel };

class ToolkitPort {
public:
    virtual ~ToolkitPort() = default;

    // Keeps the window above all windows that are not topmost themselves;
    // position and size stay as they are.
    virtual void makeTopmost() = 0;

    // Editable drop-down lists. An index of -1 means that no entry is selected,
    // which is what a list reports whenever its text is not an entry's text.
    virtual void appendListEntry(ElementId list, std::string_view text) = 0;
    virtual void setListIndex(ElementId list, core::SelectionIndex index) = 0;
    virtual core::SelectionIndex listIndex(ElementId list) const = 0;

    virtual void setLabelText(ElementId label, std::string_view text) = 0;

    // Shows or hides a panel together with its child elements. Showing it
    // also paints it at once, so that it is on screen before a modal box.
    virtual void setPanelVisible(ElementId panel, bool visible) = 0;

    // Picture areas show a picture stretched to exactly their rectangle.
    virtual void showPicture(ElementId area, std::unique_ptr<Picture> picture) = 0;
    virtual void clearPicture(ElementId area) = 0;

    // Modal: returns only after the box is closed. OK is the default button,
    // Cancel answers Escape and closing the box; no icon is shown.
    virtual MessageBoxAnswer showMessageBox(std::string_view text, std::string_view title) = 0;

    // The custom cursor is shown over the window's own surface, its labels,
    // pictures and rectangles; the lists, the panel and the button keep their
    // own cursors. Resetting releases it and shows the default arrow.
    virtual void setCustomCursor(std::unique_ptr<Cursor> cursor) = 0;
    virtual void resetCursor() = 0;

    // Loads from the embedded resources by id; nullptr for an unknown id.
    virtual std::unique_ptr<Picture> loadBitmap(std::uint16_t id) = 0;
    virtual std::unique_ptr<Cursor> loadCursor(std::uint16_t id) = 0;
};

// What a mouse movement carries. No action reads it, but the toolkit delivers
// it as the window reports it.
struct MouseMove {
    int buttons = 0;
    int shift = 0;
    int x = 0; // twips, relative to the element
    int y = 0;
};

// The mouse buttons held and the modifier keys down during a mouse event.
struct PointerKeys {
    bool left = false;
    bool right = false;
    bool middle = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// A movement at (x, y) client pixels over `target`, numbered as the forms
// runtime numbers it: buttons 1 left, 2 right, 4 middle; shift 1 Shift,
// 2 Ctrl, 4 Alt; the position in twips from the element's top-left corner.
MouseMove describeMouseMove(ElementId target, int x, int y, double dpi, const PointerKeys& keys);

// The notifications a backend delivers, one at a time on the event thread.
class ToolkitEvents {
public:
    virtual ~ToolkitEvents() = default;

    // After the window and its elements exist, before it is shown.
    virtual void load() = 0;
    virtual void click(ElementId element) = 0;
    virtual void mouseMove(ElementId element, const MouseMove& move) = 0;
};

} // namespace brivana::window
