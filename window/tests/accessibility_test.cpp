// What assistive technology reads of the window, written out from what a
// screen-reader user should hear there, compared with the shared definition
// every backend maps. The names a list takes from its label are resolved
// through the layout table, as a backend resolves them.
#include "window/accessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using brivana::window::AccessibleNameSource;
using brivana::window::AccessibleRole;
using brivana::window::AccessibleSpec;
using brivana::window::ElementId;
using brivana::window::findElement;

// The name an element is read by before any result is shown.
std::string nameAtStart(const AccessibleSpec& spec) {
    // Returns the text assistive technology reads before any result is shown. Title uses the
    // window's caption. OwnText passes the element's own text through readableText, which can
    // blank it: Label4's placeholder reads as empty. LabelledBy dereferences the element's
    // labelledBy without a check, so every element with that source must name its label. Picture
    // reads as empty because a picture is named only once a result is shown.
    switch (spec.name) {
    case AccessibleNameSource::Title:
        return std::string(brivana::window::kForm.title);
    case AccessibleNameSource::OwnText:
        return std::string(brivana::window::readableText(spec.id, findElement(spec.id)->look.text));
    case AccessibleNameSource::LabelledBy:
        return std::string(findElement(*findElement(spec.id)->look.labelledBy)->look.text);
    case AccessibleNameSource::Picture:
        return {};
    }
    // Reached only for a value outside the listed enumerators; it keeps every path returning a
    // string.
    return {};
}

// One expected entry in a surface's reading order: the element, the role it is exposed with, and
// the name it is read by at start.
struct Expected {
    ElementId id;
    AccessibleRole role;
    std::string_view name;
};

// Checks the exposed children of `surface` against `expected` in order. It also checks the reverse
// lookups: each child must report `surface` as its surface and its own index as its reading place.
// So the children list, accessibleSurface and readingPlace must always agree.
void expectReadingOrder(ElementId surface, const std::vector<Expected>& expected) {
    const auto children = brivana::window::accessibleChildren(surface);
    // ASSERT rather than EXPECT, so a wrong count stops the test before `children[place]` could
    // read past the end.
    ASSERT_EQ(children.size(), expected.size());
    for (std::size_t place = 0; place < expected.size(); ++place) {
        SCOPED_TRACE(place);
        EXPECT_EQ(children[place].id, expected[place].id);
        EXPECT_EQ(children[place].role, expected[place].role);
        EXPECT_EQ(nameAtStart(children[place]), expected[place].name);
        EXPECT_EQ(brivana::window::accessibleSurface(expected[place].id), surface);
        // Reading places are zero-based within their own surface.
        EXPECT_EQ(brivana::window::readingPlace(expected[place].id), static_cast<int>(place));
    }
}

// Label3 is a label in the layout but is exposed as a push button. Each list takes its name from
// the label read just before it. The result picture is read with no name at start.
TEST(Accessibility, TheWindowReadsEachLabelBeforeItsListThenConfirmResultPanelAndCredit) {
    expectReadingOrder(
        ElementId::Form1,
        {{ElementId::Label1, AccessibleRole::StaticText, "Età del Concepimento"},
         {ElementId::Combo1, AccessibleRole::ComboBox, "Età del Concepimento"},
         {ElementId::Label2, AccessibleRole::StaticText, "Mese del Concepimento"},
         {ElementId::Combo2, AccessibleRole::ComboBox, "Mese del Concepimento"},
         {ElementId::Label3, AccessibleRole::PushButton, "CONFERMA"},
         {ElementId::Image1, AccessibleRole::Graphic, ""},
         {ElementId::Frame1, AccessibleRole::Grouping, "ATTENZIONE"},
         {ElementId::Label5, AccessibleRole::StaticText, brivana::window::kCreditLine}});
}

// Label4's placeholder text is read as empty. The hint, a child of the same panel, is read after
// it.
TEST(Accessibility, ThePanelReadsTheWarningThenTheHintAndNeverThePlaceholder) {
    expectReadingOrder(ElementId::Frame1,
                       {{ElementId::Label4, AccessibleRole::StaticText, ""},
                        {ElementId::Label6, AccessibleRole::StaticText, "Premi ENTER"}});
    // readableText blanks only the placeholder: real result text given for Label4 comes back
    // unchanged.
    EXPECT_EQ(brivana::window::readableText(ElementId::Label4, "Scegliere un Mese dall'elenco"),
              "Scegliere un Mese dall'elenco");
}

TEST(Accessibility, TheWindowItselfIsAWindowNamedBrivana) {
    const AccessibleSpec* form = brivana::window::findAccessible(ElementId::Form1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->role, AccessibleRole::Window);
    EXPECT_EQ(nameAtStart(*form), "Brivana");
}

// Shapes, the hidden button and the upper picture have neither an accessible entry nor a reading
// place.
TEST(Accessibility, DrawingOnlyAndUnusedElementsAreNotExposed) {
    for (const ElementId id :
         {ElementId::Shape1, ElementId::Shape2, ElementId::Shape3, ElementId::Shape4,
          ElementId::Shape5, ElementId::Command1, ElementId::Image2}) {
        // findElement must find every id listed, or this dereference fails.
        SCOPED_TRACE(findElement(id)->name);
        EXPECT_EQ(brivana::window::findAccessible(id), nullptr);
        EXPECT_EQ(brivana::window::readingPlace(id), std::nullopt);
    }
    // A leaf label exposes no children of its own.
    EXPECT_TRUE(brivana::window::accessibleChildren(ElementId::Label1).empty());
}

TEST(Accessibility, TheConfirmControlOffersPremiAndResultsAreAnnouncedByTheirPictureNames) {
    EXPECT_EQ(brivana::window::kPressActionName, "Premi");
    struct Case {
        std::uint16_t bitmapId;
        std::string_view words;
    };
    // Bitmap 103 and 0 both give empty words: only the two listed bitmaps have a name to read. The
    // name and the announcement must match in every case.
    for (const Case& c :
         {Case{101, "Maschietto"}, Case{102, "Femminuccia"}, Case{103, ""}, Case{0, ""}}) {
        SCOPED_TRACE(c.bitmapId);
        EXPECT_EQ(brivana::window::resultPictureName(c.bitmapId), c.words);
        EXPECT_EQ(brivana::window::resultAnnouncement(c.bitmapId), c.words);
    }
}

} // namespace
