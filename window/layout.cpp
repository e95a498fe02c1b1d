#include "window/layout.h"

#include <algorithm>

namespace brivana::window {

const ElementSpec* findElement(ElementId id) {
    const auto found = std::find_if(kLayout.begin(), kLayout.end(),
                                    [id](const ElementSpec& spec) { return spec.id == id; });
    return found != kLayout.end() ? &*found : nullptr;
}

std::optional<ElementId> windowMouseTarget(int x, int y, double dpi) {
    for (const ElementSpec& spec : kLayout) {
        if (!spec.parent && catchesWindowMouse(spec.kind) &&
            toPixels(spec.rect, dpi).contains(x, y)) {
            return spec.id;
        }
    }
    return std::nullopt;
}

} // namespace brivana::window
