// The window as a web page: the elements of the layout table as HTML markup
// and CSS rules, and the state the load action leaves them in. Plain C++
// without a browser: the build writes the page's form with it (so the page
// shows the window before its program has loaded), and the browser backend
// takes over the same elements by their ids.
//
// Every length is written in design pixels (96 dpi) times the CSS variable
// --u, one CSS pixel on a desktop; the page's style sheet makes it larger on
// a narrow screen, so the whole form scales with it and keeps its proportions.
#pragma once

#include "window/layout.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brivana::window::web {

// The id of an element in the page: its layout name ("Combo1").
std::string_view domId(ElementId id);

// The ids of the parts of an editable drop-down list: the box that holds
// them, and the popup list of its entries. The text field itself carries the
// list's own id.
std::string listBoxId(ElementId list);
std::string listEntriesId(ElementId list);
std::string listEntryId(ElementId list, int index);
// The id of a panel's caption.
std::string panelCaptionId(ElementId panel);

// What the page shows of the elements the load action fills: each list's
// entries and its shown text, and the labels' texts.
struct FormState {
    struct List {
        std::vector<std::string> entries;
        std::string text;
    };
    std::map<ElementId, List> lists;
    std::map<ElementId, std::string> labelTexts;
};

// The state the window is in when it first shows: the layout's own texts,
// then everything the load action does to it.
FormState startState();

// The form's markup, Form1 with every element, in reading order (the order
// assistive technology and the Tab key follow); stacking comes from the style
// sheet, not from this order.
std::string formMarkup(const FormState& state);

// One CSS rule per element: its place and size, stacking, colours and font.
std::string layoutStyleSheet();

// The part of the background picture the client area shows, from its top
// left corner, as jpegtran's -crop option writes it ("268x326+0+0").
std::string backgroundCrop();

// Text for HTML: &, <, >, " and ' as character references.
std::string escapeHtml(std::string_view text);

} // namespace brivana::window::web
