/*
 * Tests the page's markup and style sheet by reading the generated text back. ruleFor cuts out one
 * selector's declarations, lengthIn turns calc(N*var(--u)) back into design pixels, zIndexIn reads
 * stacking, and idsInOrder lists ids in markup order. Table-driven cases check places and sizes,
 * colours and fonts, stacking, the narrow-screen scale, the start state, reading and Tab order,
 * accessible names and roles, HTML escaping and the background crop.
 */
#include "window/web/page/page_markup.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using brivana::window::ElementId;
using namespace brivana::window::web;

// The style sheet with a line break before its first rule, as before every other.
std::string styleSheet() {
    // Each rule after the first starts on a new line. A leading newline lets ruleFor anchor every
    // selector at a rule's start, so a selector never matches as the tail of a longer one.
    std::string sheet = "\n";
    sheet += layoutStyleSheet();
    return sheet;
}

// The declarations of the style sheet's rule for `selector` ("#Combo1-box").
std::string ruleFor(const std::string& sheet, const std::string& selector) {
    std::string start = "\n";
    start += selector;
    start += "{";
    const std::size_t at = sheet.find(start);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t open = at + start.size();
    // Gives the text between the rule's "{" and the next "}". A missing rule gives an empty
    // string, which the place test asserts against.
    return sheet.substr(open, sheet.find('}', open) - open);
}

// A length the sheet writes as calc(N*var(--u)), read back as N design pixels.
std::string lengthIn(const std::string& rule, const std::string& property) {
    // "(^|;)" makes the property begin a declaration, so "left" cannot match inside a longer
    // property name; the number is therefore group 2. A length that is absent or written any other
    // way reads as "missing".
    std::string expression = "(^|;)";
    expression += property;
    expression += R"(:calc\(([0-9.]+)\*var\(--u\)\))";
    const std::regex pattern(expression);
    std::smatch match;
    return std::regex_search(rule, match, pattern) ? match[2].str() : std::string("missing");
}

int zIndexIn(const std::string& rule) {
    std::smatch match;
    return std::regex_search(rule, match, std::regex(R"(z-index:(-?[0-9]+))"))
               ? std::stoi(match[1].str())
               : -1000;
}

// "missing" expects no such declaration: #Form1 and the img inside #Image1 have no left or top.
struct PlaceCase {
    const char* selector;
    // Design pixels at 96 dpi: twips / 15, rounded; cut at the client area's
    // 268 x 326 edges where an element reaches past them.
    const char* left;
    const char* top;
    const char* width;
    const char* height;
};

// Each value is twips / 15, rounded: Combo1's 2640 twips left gives 176 and its 615 wide gives 41.
// Image1's 4095 twips is 273, cut to the client width of 268, while its img keeps 273.
TEST(PageStyle, PlacesEveryKindOfElementAtItsLayoutRectangleInDesignPixels) {
    const PlaceCase cases[] = {
        {"#Form1", "missing", "missing", "268", "326"},
        {"#Combo1-box", "176", "16", "41", "21"}, // 2640, 240, 615, 315 twips
        {"#Combo2-box", "176", "56", "73", "21"}, // 2640, 840, 1095, 315
        {"#Label3", "0", "88", "97", "17"},       // 0, 1320, 1455, 255
        {"#Shape2", "0", "88", "97", "17"},       // under Label3
        {"#Label1", "16", "19", "129", "17"},     // top 280 twips is 18 2/3 pixels
        {"#Label2", "16", "56", "145", "17"},     // 240, 840, 2175, 255
        {"#Frame1", "8", "160", "257", "65"},     // 120, 2400, 3855, 975
        {"#Label4", "0", "16", "249", "25"},      // in the panel: 0, 240, 3735, 375
        {"#Shape5", "0", "40", "257", "25"},      // in the panel: 0, 600, 3855, 375
        {"#Image1", "0", "104", "268", "193"},    // 4095 twips wide: cut at the right edge
        {"#Image1>img", "missing", "missing", "273", "193"}, // the picture keeps the full size
        {"#Image2", "0", "0", "268", "105"},                 // 0, 0, 4095, 1575
        {"#Label5", "16", "294", "241", "32"}, // 240, 4410, 3615, 495: cut at the bottom
        {"#Shape3", "0", "296", "268", "30"},  // 0, 4440, 4095, 495: cut at both edges
    };
    const std::string sheet = styleSheet();
    for (const PlaceCase& expected : cases) {
        SCOPED_TRACE(expected.selector);
        const std::string rule = ruleFor(sheet, expected.selector);
        // ASSERT ends the whole test at the first missing rule, since every length in it would
        // otherwise read "missing".
        ASSERT_FALSE(rule.empty());
        EXPECT_EQ(lengthIn(rule, "left"), expected.left);
        EXPECT_EQ(lengthIn(rule, "top"), expected.top);
        EXPECT_EQ(lengthIn(rule, "width"), expected.width);
        EXPECT_EQ(lengthIn(rule, "height"), expected.height);
    }
}

struct LookCase {
    const char* selector;
    const char* declarations; // each must be in the rule
};

// Font sizes are points at 96 dpi: 8.25 pt × 96 / 72 = 11 px and 9.75 pt = 13 px. Each expected
// string must appear in one piece, so the order of declarations within a rule is checked too.
TEST(PageStyle, GivesEachElementItsColoursFontAndAlignment) {
    const LookCase cases[] = {
        {"#Form1", "background-color:#ffffff;font-size:calc(11*var(--u));font-weight:normal;"},
        {"#Label1", "font-size:calc(11*var(--u));font-weight:bold;text-align:left;"},   // 8.25 pt
        {"#Label3", "font-size:calc(13*var(--u));font-weight:bold;text-align:center;"}, // 9.75 pt
        {"#Label4",
         "font-size:calc(11*var(--u));font-weight:normal;text-align:center;"}, // the window's
        {"#Combo1-box", "font-size:calc(11*var(--u));font-weight:normal;"},
        {"#Label5",
         "font-size:calc(13*var(--u));font-weight:bold;color:#ffff00;text-align:center;"},
        {"#Label6",
         "font-size:calc(18*var(--u));font-weight:bold;color:#ffffff;text-align:center;"},
        {"#Shape2", "background-color:#c0ffc0;"},
        {"#Shape3", "background-color:#0000c0;"},
        {"#Shape5", "background-color:#0000ff;"},
        {"#Frame1", "background-color:Canvas;color:CanvasText;"},
        {"#Shape1", "border-right-width:0;"},
        {"#Shape3", "border-right-width:0;border-bottom-width:0;"},
    };
    const std::string sheet = styleSheet();
    for (const LookCase& expected : cases) {
        SCOPED_TRACE(expected.selector);
        EXPECT_NE(ruleFor(sheet, expected.selector).find(expected.declarations), std::string::npos)
            << ruleFor(sheet, expected.selector);
    }
    // Shape4 keeps its bottom border and Shape2 its right border, unlike Shape1 and Shape3.
    EXPECT_EQ(ruleFor(sheet, "#Shape4").find("border-bottom-width:0"), std::string::npos);
    EXPECT_EQ(ruleFor(sheet, "#Shape2").find("border-right-width:0"), std::string::npos);
}

// Only the relative order of z-index values is checked, never the values themselves.
TEST(PageStyle, StacksEarlierTableEntriesOverLaterOnesAndTheListsAndPanelOverAll) {
    const std::string sheet = styleSheet();
    const auto z = [&sheet](const char* selector) {
        return zIndexIn(ruleFor(sheet, selector));
    };
    // Each pair: the first lies over the second.
    const std::vector<std::pair<const char*, const char*>> over = {
        {"#Label3", "#Image2"},
        {"#Label3", "#Shape2"},
        {"#Image2", "#Image1"},
        {"#Image2", "#Label1"},
        {"#Image2", "#Label2"},
        {"#Label5", "#Shape3"},
        {"#Shape4", "#Label3"},
        {"#Label6", "#Shape5"},
        {"#Shape5", "#Label4"},
        // Windows of their own, above every label, picture and rectangle.
        {"#Combo1-box", "#Shape4"},
        {"#Combo2-box", "#Shape4"},
        {"#Frame1", "#Combo2-box"},
        {"#Frame1", "#Label3"},
    };
    for (const auto& [upper, lower] : over) {
        EXPECT_GT(z(upper), z(lower)) << upper << " over " << lower;
    }
}

// Below 536 CSS pixels, twice the 268-pixel design width, --u becomes a 268th of the viewport, so
// the form fills the screen's width. The 535.98 bound keeps a 536-pixel screen at one CSS pixel
// per design pixel.
TEST(PageStyle, ScalesTheFormToANarrowScreensWidth) {
    const std::string sheet = layoutStyleSheet();
    EXPECT_NE(sheet.find(":root{--u:1px;}"), std::string::npos);
    EXPECT_NE(sheet.find("@media (max-width:535.98px){:root{--u:calc(100vw / 268);}}"),
              std::string::npos);
}

// The ids in the order they stand in the markup.
std::vector<std::string> idsInOrder(const std::string& markup, const std::regex& pattern) {
    // Collects capture group 1 of each match in order of appearance, so every pattern passed in
    // must capture the id in its first group.
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(markup.begin(), markup.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        ids.push_back((*it)[1].str());
    }
    return ids;
}

TEST(PageMarkup, ShowsTheStartStateTheLoadActionLeaves) {
    const FormState state = startState();
    const auto& ages = state.lists.at(ElementId::Combo1);
    const auto& months = state.lists.at(ElementId::Combo2);
    // 28 ages, 18 to 45 inclusive (45 − 18 + 1); each list shows its first entry.
    ASSERT_EQ(ages.entries.size(), 28u);
    EXPECT_EQ(ages.entries.front(), "18");
    EXPECT_EQ(ages.entries.back(), "45");
    EXPECT_EQ(ages.text, "18");
    ASSERT_EQ(months.entries.size(), 12u);
    EXPECT_EQ(months.entries.front(), "Gennaio");
    EXPECT_EQ(months.entries.back(), "Dicembre");
    EXPECT_EQ(months.text, "Gennaio");

    const std::string markup = formMarkup(state);
    EXPECT_NE(markup.find(R"(<input id="Combo1" type="text" role="combobox")"), std::string::npos);
    EXPECT_NE(markup.find(R"(value="18">)"), std::string::npos);
    EXPECT_NE(markup.find(R"(value="Gennaio">)"), std::string::npos);
    EXPECT_EQ(markup.find("Combo1\">"), std::string::npos) << "no list shows its own name";
    // The ages are numbers: a phone offers its number keys for them only.
    EXPECT_NE(markup.find(R"(spellcheck="false" inputmode="numeric" value="18">)"),
              std::string::npos);
    // The months are text, so their field carries no inputmode.
    EXPECT_NE(markup.find(R"(spellcheck="false" value="Gennaio">)"), std::string::npos);
}

TEST(PageMarkup, ReadsInTheDesktopsOrderWithTheConfirmControlAsAButton) {
    const std::string markup = formMarkup(startState());
    const std::vector<std::string> exposed = {"Label1", "Combo1", "Label2", "Combo2",
                                              "Label3", "Image1", "Frame1", "Label5"};
    std::vector<std::string> found;
    // The id must end in a single digit followed by the closing quote, so part ids such as
    // Combo1-box or Frame1-caption do not match.
    for (const std::string& id : idsInOrder(markup, std::regex(R"(id="([A-Za-z]+[0-9])\")"))) {
        if (std::find(exposed.begin(), exposed.end(), id) != exposed.end()) {
            found.push_back(id);
        }
    }
    EXPECT_EQ(found, exposed);

    // What the Tab key reaches, in order: the two fields, then CONFERMA.
    const auto focusable = idsInOrder(
        markup,
        std::regex(
            R"re(<(?:input|button) id="([A-Za-z0-9]+)"(?![^>]*(?:hidden|tabindex="-1")))re"));
    // The lookahead drops Command1, which carries hidden and tabindex="-1"; Label3 counts because
    // it is written as a button.
    EXPECT_EQ(focusable, (std::vector<std::string>{"Combo1", "Combo2", "Label3"}));

    EXPECT_NE(markup.find(R"(<button id="Label3" type="button" class="label">CONFERMA</button>)"),
              std::string::npos);
}

struct MarkupCase {
    const char* what;
    const char* expected;
};

TEST(PageMarkup, NamesRolesAndTextsAsTheDesktopExposesThem) {
    const MarkupCase cases[] = {
        {"age list named by its label",
         R"(aria-controls="Combo1-entries" aria-labelledby="Label1")"},
        {"month list named by its label",
         R"(aria-controls="Combo2-entries" aria-labelledby="Label2")"},
        {"accented label text", ">Età del Concepimento</div>"},
        {"month label", ">Mese del Concepimento</div>"},
        {"result area announces its pictures",
         R"(<div id="Image1" class="picture" aria-live="polite"></div>)"},
        {"top band is no picture for assistive technology",
         R"(<div id="Image2" class="picture" aria-hidden="true"></div>)"},
        {"panel hidden at start, named by its caption",
         R"(<div id="Frame1" class="panel" role="group" aria-labelledby="Frame1-caption" hidden>)"},
        {"panel caption", R"(<span id="Frame1-caption" class="caption">ATTENZIONE</span>)"},
        {"warning label without its placeholder name", R"(<div id="Label4" class="label"></div>)"},
        {"window title heading the form",
         R"(<main id="Form1" class="form"><h1 class="title">Brivana</h1>)"},
        {"hint", ">Premi ENTER</div>"},
        {"rectangles are drawing only",
         R"(<div id="Shape1" class="shape" aria-hidden="true"></div>)"},
        {"hidden push button",
         R"(<button id="Command1" type="button" class="button" tabindex="-1" hidden>)"},
    };
    // Each case is a substring of the markup, so attribute order and spacing are part of what is
    // checked.
    const std::string markup = formMarkup(startState());
    for (const MarkupCase& expected : cases) {
        EXPECT_NE(markup.find(expected.expected), std::string::npos) << expected.what;
    }
}

TEST(PageMarkup, EscapesTextForHtml) {
    // Both kinds of quote become references, as the apostrophe in dall'elenco shows, while UTF-8
    // such as "à" passes through unchanged.
    EXPECT_EQ(escapeHtml(R"(a<b>&"c"'d')"), "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;");
    EXPECT_EQ(escapeHtml("Scegliere un Mese dall'elenco"), "Scegliere un Mese dall&#39;elenco");
    EXPECT_EQ(escapeHtml("Età"), "Età");
}

TEST(PageMarkup, CutsTheBackgroundToTheClientArea) {
    // 268 x 326 is the client area in design pixels, the same edges the place cases cut at, taken
    // from the top left.
    EXPECT_EQ(backgroundCrop(), "268x326+0+0");
}

} // namespace
