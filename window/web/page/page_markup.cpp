/*
 * Builds the web page's start markup and stylesheet from the shared layout table. startState runs
 * the window's own load action against a port that keeps only list entries, list texts and label
 * texts. That way the page starts with the same entries and selections as the desktop window.
 * formMarkup walks the elements surface by surface, recursing through panels, and places elements
 * hidden from assistive technology before the exposed ones in reading order. layoutStyleSheet
 * writes one absolutely placed rule per element in design pixels, scaled by the CSS variable --u.
 * The domId-derived ids tie the markup's elements to the stylesheet's rules.
 */
#include "window/web/page/page_markup.h"

#include "window/accessibility.h"
#include "window/main_window.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace brivana::window::web {

namespace {

// A port that only keeps what the load action writes into the elements.
class StartStatePort final : public ToolkitPort {
public:
    FormState state;

    void makeTopmost() override {}
    void appendListEntry(ElementId list, std::string_view text) override {
        state.lists[list].entries.emplace_back(text);
    }
    // An index of -1 or one past the entries leaves the text as it was, so the layout's seeded
    // text survives.
    void setListIndex(ElementId list, core::SelectionIndex index) override {
        FormState::List& shown = state.lists[list];
        if (index >= 0 && index < static_cast<int>(shown.entries.size())) {
            shown.text = shown.entries[static_cast<std::size_t>(index)];
        }
    }
    // The index comes from the text: the first entry equal to it. A text that is no entry's gives
    // kNoSelection, as the port contract requires.
    core::SelectionIndex listIndex(ElementId list) const override {
        const auto found = state.lists.find(list);
        if (found == state.lists.end()) {
            return core::kNoSelection;
        }
        const auto& entries = found->second.entries;
        const auto entry = std::find(entries.begin(), entries.end(), found->second.text);
        return entry == entries.end() ? core::kNoSelection
                                      : static_cast<core::SelectionIndex>(entry - entries.begin());
    }
    void setLabelText(ElementId label, std::string_view text) override {
        state.labelTexts[label] = std::string(text);
    }
    void setPanelVisible(ElementId, bool) override {}
    void showPicture(ElementId, std::unique_ptr<Picture>) override {}
    void clearPicture(ElementId) override {}
    MessageBoxAnswer showMessageBox(std::string_view, std::string_view) override {
        return MessageBoxAnswer::Ok;
    }
    void setCustomCursor(std::unique_ptr<Cursor>) override {}
    void resetCursor() override {}
    std::unique_ptr<Picture> loadBitmap(std::uint16_t) override { return nullptr; }
    std::unique_ptr<Cursor> loadCursor(std::uint16_t) override { return nullptr; }
};

// A point is 1/72 inch, so a font of p points measures p * kDesignDpi / 72 design pixels.
constexpr double kPixelsPerPoint = kDesignDpi / 72.0;

// The parts one after the other.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (const std::string_view part : parts) {
        joined += part;
    }
    return joined;
}

// A number as CSS writes it: at most three decimals, no trailing zeros.
std::string number(double value) {
    // %.3f always writes a decimal point, so stripping zeros never reaches the integer digits. For
    // example, 12.5 becomes "12.500", then "12.5"; 100 becomes "100.000", then "100.", then "100";
    // and 0 ends as "0".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string written = text;
    written.erase(written.find_last_not_of('0') + 1);
    if (written.back() == '.') {
        written.pop_back();
    }
    return written;
}

// A length of `pixels` design pixels, scaled with the form.
std::string scaled(double pixels) {
    // For example, scaled(12.5) gives "calc(12.5*var(--u))".
    return join({"calc(", number(pixels), "*var(--u))"});
}

std::string hexColour(const Rgb& colour) {
    char text[8];
    // Eight bytes hold '#', two lowercase hex digits per channel and the terminator.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

std::string fontRules(const FontSpec& font) {
    return join({"font-size:", scaled(font.points * kPixelsPerPoint),
                 ";font-weight:", font.bold ? "bold" : "normal", ";"});
}

// Elements that are windows of their own in the desktop design lie above
// every label, picture and rectangle, whatever the table's order.
bool isOwnWindow(ElementKind kind) {
    return kind == ElementKind::DropDownList || kind == ElementKind::Panel ||
           kind == ElementKind::PushButton;
}

int stackingLevel(const ElementSpec& spec) {
    // The pointer difference is only valid when spec is an element of kLayout itself.
    const auto place = static_cast<int>(&spec - kLayout.data());
    const auto count = static_cast<int>(kLayout.size());
    // Earlier entries stack higher, and own windows add count, so they are always above every
    // other kind. For example, with 20 entries, entry 0 gets 20, the last gets 1, and a list at
    // entry 5 gets 15 + 20 = 35.
    return count - place + (isOwnWindow(spec.kind) ? count : 0);
}

// The element that the rule for `spec`'s place applies to.
std::string placedId(const ElementSpec& spec) {
    // A list's rule places its wrapping "-box" div and not the input.
    return spec.kind == ElementKind::DropDownList ? listBoxId(spec.id)
                                                  : std::string(domId(spec.id));
}

std::string elementRule(const ElementSpec& spec) {
    const PixelRect place = toPixels(spec.rect, kDesignDpi);
    const int clientWidth = twipsToPixels(kForm.clientWidth, kDesignDpi);
    const int clientHeight = twipsToPixels(kForm.clientHeight, kDesignDpi);
    // A window's children are cut at its client area's edges; so is the
    // outline of a rectangle that reaches past them.
    const bool pastRight = !spec.parent && place.left + place.width > clientWidth;
    const bool pastBottom = !spec.parent && place.top + place.height > clientHeight;
    const int visibleWidth = pastRight ? clientWidth - place.left : place.width;
    const int visibleHeight = pastBottom ? clientHeight - place.top : place.height;

    std::string rule =
        join({"#", placedId(spec), "{left:", scaled(place.left), ";top:", scaled(place.top),
              ";width:", scaled(visibleWidth), ";height:", scaled(visibleHeight),
              ";z-index:", std::to_string(stackingLevel(spec)), ";"});
    const Look& look = spec.look;
    // An element without a font of its own has the window's, also inside
    // the panel, whose caption font is bold.
    rule += fontRules(look.font.value_or(kForm.font));
    if (look.textColour) {
        rule += join({"color:", hexColour(*look.textColour), ";"});
    }
    if (look.fill) {
        rule += join({"background-color:", hexColour(*look.fill), ";"});
    }
    if (look.ground == Ground::SystemWindow) {
        rule += "background-color:Canvas;color:CanvasText;";
    }
    rule += join({"text-align:", look.alignment == TextAlignment::Centre ? "center" : "left", ";"});
    if (spec.kind == ElementKind::Rectangle) {
        // The cut side loses its border, since the client edge is not the outline's real edge.
        rule += join(
            {pastRight ? "border-right-width:0;" : "", pastBottom ? "border-bottom-width:0;" : ""});
    }
    rule += "}\n";
    // A picture fills the area's whole rectangle, also the part past the edge.
    if (spec.kind == ElementKind::PictureArea) {
        rule += join({"#", placedId(spec), ">img{width:", scaled(place.width),
                      ";height:", scaled(place.height), ";}\n"});
    }
    return rule;
}

std::string attribute(std::string_view name, std::string_view value) {
    // The value is escaped. An empty value still writes the attribute, as in aria-labelledby="".
    return join({" ", name, "=\"", escapeHtml(value), "\""});
}

std::string labelText(const FormState& state, const ElementSpec& spec) {
    const auto found = state.labelTexts.find(spec.id);
    // A text the load action set overrides the layout's text. readableText then receives it.
    const std::string_view text = found != state.labelTexts.end() ? found->second : spec.look.text;
    return escapeHtml(readableText(spec.id, text));
}

std::string hiddenAttribute(const ElementSpec& spec) {
    return spec.look.hiddenAtStart ? " hidden" : "";
}

std::string listMarkup(const FormState& state, const ElementSpec& spec) {
    const auto found = state.lists.find(spec.id);
    const std::string text =
        found != state.lists.end() ? found->second.text : std::string(spec.look.text);
    const std::string name =
        spec.look.labelledBy ? std::string(domId(*spec.look.labelledBy)) : std::string();
    // A list of numbers only (the ages) asks a phone for its number keys.
    const bool numbersOnly =
        found != state.lists.end() && !found->second.entries.empty() &&
        std::all_of(found->second.entries.begin(), found->second.entries.end(),
                    [](const std::string& entry) {
                        return !entry.empty() &&
                               entry.find_first_not_of("0123456789") == std::string::npos;
                    });
    // A wrapper div holds the combobox input, a decorative opener and an empty, hidden listbox.
    // The entries are not written here.
    return join(
        {"<div", attribute("id", listBoxId(spec.id)), " class=\"list\">", "<input",
         attribute("id", domId(spec.id)),
         " type=\"text\" role=\"combobox\" aria-autocomplete=\"list\" aria-expanded=\"false\"",
         attribute("aria-controls", listEntriesId(spec.id)), attribute("aria-labelledby", name),
         " autocomplete=\"off\" autocapitalize=\"off\" spellcheck=\"false\"",
         numbersOnly ? " inputmode=\"numeric\"" : "", attribute("value", text), ">",
         "<span class=\"opener\" aria-hidden=\"true\"></span>", "<ul",
         attribute("id", listEntriesId(spec.id)), " role=\"listbox\"",
         attribute("aria-labelledby", name), " hidden></ul></div>"});
}

// Declared first because childrenMarkup and elementMarkup call each other through panels.
std::string elementMarkup(const FormState& state, const ElementSpec& spec);

// A surface's children: first those assistive technology does not see
// (drawing only), then the exposed ones in reading order.
std::string childrenMarkup(const FormState& state, ElementId surface) {
    const auto onSurface = [surface](const ElementSpec& spec) {
        // An element without a parent belongs to the window surface, Form1.
        return spec.parent ? *spec.parent == surface : surface == ElementId::Form1;
    };
    std::string markup;
    for (const ElementSpec& spec : kLayout) {
        // Unexposed elements come in table order. The exposed ones then follow the order given by
        // accessibleChildren.
        if (onSurface(spec) && !findAccessible(spec.id)) {
            markup += elementMarkup(state, spec);
        }
    }
    for (const AccessibleSpec& exposed : accessibleChildren(surface)) {
        markup += elementMarkup(state, *findElement(exposed.id));
    }
    return markup;
}

std::string elementMarkup(const FormState& state, const ElementSpec& spec) {
    const std::string id = attribute("id", domId(spec.id));
    const AccessibleSpec* exposed = findAccessible(spec.id);
    switch (spec.kind) {
    case ElementKind::Label:
        // A label that is exposed as a push button becomes a real button, so it can be focused and
        // pressed.
        if (exposed && exposed->role == AccessibleRole::PushButton) {
            return join({"<button", id, " type=\"button\" class=\"label\">", labelText(state, spec),
                         "</button>"});
        }
        return join({"<div", id, " class=\"label\"", hiddenAttribute(spec), ">",
                     labelText(state, spec), "</div>"});
    case ElementKind::Rectangle:
        return join({"<div", id, " class=\"shape\" aria-hidden=\"true\"></div>"});
    case ElementKind::PictureArea:
        // The result area announces each picture put into it; nothing when
        // it is cleared.
        return join({"<div", id, " class=\"picture\"",
                     exposed ? " aria-live=\"polite\"" : " aria-hidden=\"true\"", "></div>"});
    case ElementKind::DropDownList:
        return listMarkup(state, spec);
    case ElementKind::PushButton:
        // tabindex -1 keeps the button out of the tab order.
        return join({"<button", id, " type=\"button\" class=\"button\" tabindex=\"-1\"",
                     hiddenAttribute(spec), ">", escapeHtml(spec.look.text), "</button>"});
    case ElementKind::Panel:
        // The caption span's id is what the group's aria-labelledby points to. The children are
        // nested inside the panel's div.
        return join({"<div", id, " class=\"panel\" role=\"group\"",
                     attribute("aria-labelledby", panelCaptionId(spec.id)), hiddenAttribute(spec),
                     "><span", attribute("id", panelCaptionId(spec.id)), " class=\"caption\">",
                     escapeHtml(spec.look.text), "</span>", childrenMarkup(state, spec.id),
                     "</div>"});
    }
    // Reached only by a kind value that none of the cases names.
    return {};
}

} // namespace

std::string_view domId(ElementId id) {
    const ElementSpec* spec = findElement(id);
    // An id with no element spec gets the form's name, the same fallback as the window's own root.
    return spec ? spec->name : kForm.name;
}

std::string listBoxId(ElementId list) {
    return std::string(domId(list)) + "-box";
}

std::string listEntriesId(ElementId list) {
    return std::string(domId(list)) + "-entries";
}

std::string listEntryId(ElementId list, int index) {
    return join({domId(list), "-entry-", std::to_string(index)});
}

std::string panelCaptionId(ElementId panel) {
    return std::string(domId(panel)) + "-caption";
}

FormState startState() {
    StartStatePort port;
    for (const ElementSpec& spec : kLayout) {
        if (spec.kind == ElementKind::DropDownList) {
            // Seeds each list with its layout text before load, so an out-of-range index leaves
            // that text in place and listIndex has text to match.
            port.state.lists[spec.id].text = std::string(spec.look.text);
        }
    }
    MainWindow window(port);
    window.load();
    return port.state;
}

std::string formMarkup(const FormState& state) {
    // The window's title, which names the window on the desktop, heads the
    // page's form for assistive technology; the page's title bar shows it.
    return join({"<main", attribute("id", kForm.name), " class=\"form\"><h1 class=\"title\">",
                 escapeHtml(kForm.title), "</h1>", childrenMarkup(state, ElementId::Form1),
                 "</main>"});
}

std::string layoutStyleSheet() {
    const int width = twipsToPixels(kForm.clientWidth, kDesignDpi);
    // One design pixel is one CSS pixel, or on a screen narrower than twice
    // the form the form's width divided into the screen's.
    std::string sheet = join({":root{--u:1px;}\n@media (max-width:", number(2 * width - 0.02),
                              "px){:root{--u:calc(100vw / ", std::to_string(width), ");}}\n"});
    sheet += join({"#", kForm.name, "{width:", scaled(width),
                   ";height:", scaled(twipsToPixels(kForm.clientHeight, kDesignDpi)),
                   ";background-color:", hexColour(kForm.background), ";", fontRules(kForm.font),
                   "}\n"});
    for (const ElementSpec& spec : kLayout) {
        sheet += elementRule(spec);
    }
    return sheet;
}

std::string backgroundCrop() {
    // Width "x" height of the client area at offset 0,0, for example "400x300+0+0".
    return std::to_string(twipsToPixels(kForm.clientWidth, kDesignDpi)) + "x" +
           std::to_string(twipsToPixels(kForm.clientHeight, kDesignDpi)) + "+0+0";
}

std::string escapeHtml(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // Only these five characters are replaced. Every other byte, non-ASCII included, is copied
        // unchanged.
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace brivana::window::web
