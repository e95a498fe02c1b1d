#include "window/accessibility.h"

#include "resources/resources.h"

#include <algorithm>

namespace brivana::window {

namespace {

const AccessibleSpec* findIn(std::span<const AccessibleSpec> specs, ElementId id) {
    const auto found = std::find_if(specs.begin(), specs.end(),
                                    [id](const AccessibleSpec& spec) { return spec.id == id; });
    return found != specs.end() ? &*found : nullptr;
}

} // namespace

std::span<const AccessibleSpec> accessibleChildren(ElementId surface) {
    switch (surface) {
    case ElementId::Form1:
        return kFormReadingOrder;
    case ElementId::Frame1:
        return kPanelReadingOrder;
    default:
        return {};
    }
}

const AccessibleSpec* findAccessible(ElementId id) {
    if (id == ElementId::Form1) {
        return &kFormAccessible;
    }
    if (const AccessibleSpec* spec = findIn(kFormReadingOrder, id)) {
        return spec;
    }
    return findIn(kPanelReadingOrder, id);
}

ElementId accessibleSurface(ElementId element) {
    const ElementSpec* spec = findElement(element);
    return spec && spec->parent ? *spec->parent : ElementId::Form1;
}

std::optional<int> readingPlace(ElementId element) {
    const std::span<const AccessibleSpec> siblings = accessibleChildren(accessibleSurface(element));
    const AccessibleSpec* spec = findIn(siblings, element);
    if (!spec) {
        return std::nullopt;
    }
    return static_cast<int>(spec - siblings.data());
}

std::string_view readableText(ElementId label, std::string_view text) {
    const ElementSpec* spec = findElement(label);
    return spec && text == spec->name ? std::string_view{} : text;
}

std::string_view resultPictureName(std::uint16_t bitmapId) {
    switch (bitmapId) {
    case resources::kMaleResultPictureId:
        return "Maschietto";
    case resources::kFemaleResultPictureId:
        return "Femminuccia";
    default:
        return {};
    }
}

std::string_view resultAnnouncement(std::uint16_t bitmapId) {
    return resultPictureName(bitmapId);
}

} // namespace brivana::window
