/*
 * Turns a pixel position and the pressed keys into a MouseMove: it packs the buttons and modifiers
 * into bit flags and measures the position in twips from the target's top-left corner.
 */
#include "window/toolkit_port.h"

#include <cmath>

namespace brivana::window {

MouseMove describeMouseMove(ElementId target, int x, int y, double dpi, const PointerKeys& keys) {
    const int buttons = (keys.left ? 1 : 0) | (keys.right ? 2 : 0) | (keys.middle ? 4 : 0);
    const int shift = (keys.shift ? 1 : 0) | (keys.control ? 2 : 0) | (keys.alt ? 4 : 0);
    const ElementSpec* spec = findElement(target);
    // For a target with no layout spec the origin is (0, 0), so the position stays relative to the
    // client area.
    const PixelRect origin = spec ? toPixels(spec->rect, dpi) : PixelRect{};
    const auto toTwips = [dpi](int pixels) {
        return static_cast<int>(std::lround(pixels * kTwipsPerInch / dpi));
    };
    return {buttons, shift, toTwips(x - origin.left), toTwips(y - origin.top)};
}

} // namespace brivana::window
