/*
 * Tests MainWindow through a RecordingPort that has no display. Each action is compared with the
 * exact sequence of calls the port records, and with the state the port keeps afterwards. The
 * LoadedWindow fixture runs load() and then forgets its calls, so a test sees only the calls of
 * its own actions. select() and typeIntoList() change a list's state on the port directly, which
 * is how a user's choice or typing reaches the window. The parameterised suites list the outcomes
 * of a confirm and the warnings it can give.
 */
#include "window/main_window.h"

#include "recording_port.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using brivana::window::ElementId;
using brivana::window::MainWindow;
using brivana::window::MouseMove;
using brivana::window::testing::RecordingPort;
using Calls = std::vector<std::string>;

// The full line RecordingPort records for a message box: "box ", the title, ": ", then the text.
const std::string kAgeWarning = "box ATTENZIONE: Inserire un Età compresa fra i 18 e i 45 anni!";
const std::string kMonthWarning = "box ATTENZIONE: Scegliere un Mese dall'elenco";

// A window whose load action has run, with the calls of the load forgotten.
struct LoadedWindow : ::testing::Test {
    RecordingPort port;
    // The port must be declared before the window, because members are built in declaration order
    // and the window is given the port at construction. The port is also destroyed after the
    // window.
    MainWindow window{port};

    LoadedWindow() {
        window.load();
        port.calls.clear();
    }

    // Goes through the port's setListIndex and not the window. The port records a "select" line
    // for this, so the calls are cleared again and expected sequences hold only the window's own
    // calls.
    void select(ElementId list, brivana::core::SelectionIndex index) {
        port.setListIndex(list, index);
        port.calls.clear();
    }
    void confirm() { window.click(ElementId::Label3); }
    // The MouseMove values are arbitrary: the hover tests check only the calls, never the
    // position.
    void move(ElementId element) { window.mouseMove(element, MouseMove{1, 0, 30, 45}); }
};

// ---- Load -------------------------------------------------------------------

TEST(LoadAction, MakesTopmostThenFillsAndSelectsEachListInTurn) {
    RecordingPort port;
    MainWindow window{port};
    window.load();

    // Ages 18 to 45 give 28 entries and the twelve months give 12. Each list gets index 0 right
    // after its own entries, before the next list is filled.
    Calls expected{"makeTopmost"};
    for (int age = 18; age <= 45; ++age) {
        expected.push_back("append Combo1 " + std::to_string(age));
    }
    expected.push_back("select Combo1 0");
    for (const char* month : {"Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno",
                              "Luglio", "Agosto", "Settembre", "Ottobre", "Novembre", "Dicembre"}) {
        expected.push_back(std::string("append Combo2 ") + month);
    }
    expected.push_back("select Combo2 0");
    EXPECT_EQ(port.calls, expected);

    EXPECT_EQ(port.lists[ElementId::Combo1].text, "18");
    EXPECT_EQ(port.lists[ElementId::Combo2].text, "Gennaio");
    EXPECT_FALSE(port.panelVisible);
    // A shownBitmap of 0 means Image1 holds no picture.
    EXPECT_EQ(port.shownBitmap(), 0);
}

// ---- Confirm ----------------------------------------------------------------

struct PredictionCase {
    const char* name;
    // Indexes into the lists as filled by load: age index 0 is "18", and month index 0 is
    // "Gennaio".
    brivana::core::SelectionIndex age;
    brivana::core::SelectionIndex month;
    // The resource id the confirm must load and show. Only 101 and 102 appear in these cases.
    std::uint16_t bitmap;
};

// Cases print as their names: in test names and failure messages alike.
void PrintTo(const PredictionCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfirmPredicts : public LoadedWindow,
                        public ::testing::WithParamInterface<PredictionCase> {};

// Reads the age list, then the month list, and shows the outcome's picture.
TEST_P(ConfirmPredicts, ShowsTheOutcome) {
    // The indexes map onto entries in order. Age index 3 is 18+3 = "21", and for
    // FortyFiveDecember, age index 27 is "45" and month index 11 is "Dicembre".
    select(ElementId::Combo1, GetParam().age);
    select(ElementId::Combo2, GetParam().month);
    confirm();
    const std::string bitmap = std::to_string(GetParam().bitmap);
    // A prediction reads the age list before the month list, loads a fresh bitmap and hands it to
    // Image1. The panel and the message box are never touched.
    EXPECT_EQ(port.calls, (Calls{"read Combo1", "read Combo2", "load bitmap " + bitmap,
                                 "picture Image1 " + bitmap}));
    EXPECT_EQ(port.shownBitmap(), GetParam().bitmap);
    EXPECT_FALSE(port.panelVisible);
}

// The lambda names each instance after its case, so failures show for example
// Outcomes/ConfirmPredicts.EighteenJanuaryIsFemale.
INSTANTIATE_TEST_SUITE_P(Outcomes, ConfirmPredicts,
                         ::testing::Values(PredictionCase{"EighteenJanuaryIsFemale", 0, 0, 102},
                                           PredictionCase{"EighteenFebruaryIsMale", 0, 1, 101},
                                           PredictionCase{"TwentyOneJanuaryIsMale", 3, 0, 101},
                                           PredictionCase{"FortyFiveDecemberIsFemale", 27, 11,
                                                          102}),
                         [](const auto& info) { return std::string(info.param.name); });

// After load both lists sit at index 0 (18, Gennaio), the same inputs as the EighteenJanuary case.
TEST_F(LoadedWindow, ConfirmRightAfterStartShowsTheFemalePicture) {
    confirm();
    EXPECT_EQ(port.shownBitmap(), 102);
}

TEST_F(LoadedWindow, TheHiddenButtonsClickIsTheSameConfirm) {
    select(ElementId::Combo2, 1);
    // With age 18 and month index 1 this gives 101, as in EighteenFebruaryIsMale.
    window.click(ElementId::Command1);
    EXPECT_EQ(port.shownBitmap(), 101);
}

TEST_F(LoadedWindow, ClicksElsewhereDoNothing) {
    // Label3 and Command1 are left out because both confirm. The other elements must not even
    // cause a list to be read.
    for (ElementId other : {ElementId::Label1, ElementId::Label2, ElementId::Label4,
                            ElementId::Label5, ElementId::Label6, ElementId::Image1,
                            ElementId::Image2, ElementId::Frame1, ElementId::Form1}) {
        window.click(other);
    }
    EXPECT_EQ(port.calls, Calls{});
}

struct WarningCase {
    const char* name;
    // An index of -1 here means that the typed text stays in place and no entry is selected.
    brivana::core::SelectionIndex age;
    brivana::core::SelectionIndex month;
    // The whole recorded box line. text is what Label4 must show.
    std::string box;
    std::string text;
    ElementId resetList;
    // resetList must end at index 0. untouchedList must keep both its text and its index.
    ElementId untouchedList;
};

void PrintTo(const WarningCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfirmWarns : public LoadedWindow, public ::testing::WithParamInterface<WarningCase> {};

// Shows the panel and the box, then resets the named list, then hides the panel.
TEST_P(ConfirmWarns, WarnsThenResets) {
    const WarningCase& c = GetParam();
    // Typing sets the index to -1. A case that gives an index then overwrites this with a real
    // entry through select().
    port.typeIntoList(ElementId::Combo1, "99");
    if (c.age >= 0) {
        select(ElementId::Combo1, c.age);
    }
    port.typeIntoList(ElementId::Combo2, "Marzolino");
    if (c.month >= 0) {
        select(ElementId::Combo2, c.month);
    }
    // Snapshot of the untouched list before confirming, so any change the confirm makes to it
    // shows up.
    const std::string untouchedText = port.lists[c.untouchedList].text;
    const auto untouchedIndex = port.lists[c.untouchedList].index;
    port.calls.clear();

    confirm();

    const std::string reset = c.resetList == ElementId::Combo1 ? "Combo1" : "Combo2";
    // Both lists are read even when the age is already missing. Label4 gets its text before the
    // panel is shown, and the box opens while the panel is visible. The list is reset before the
    // panel is hidden.
    EXPECT_EQ(port.calls, (Calls{"read Combo1", "read Combo2", "text Label4 " + c.text,
                                 "show Frame1", c.box, "select " + reset + " 0", "hide Frame1"}));
    // These two values are captured by the port inside showMessageBox, while the box is open.
    EXPECT_TRUE(port.panelVisibleDuringBox);
    EXPECT_EQ(port.label4DuringBox, c.text);
    EXPECT_FALSE(port.panelVisible);
    EXPECT_EQ(port.labelTexts[ElementId::Label4], c.text) << "Label4 keeps the text while hidden";
    EXPECT_EQ(port.lists[c.resetList].index, 0);
    EXPECT_EQ(port.lists[c.untouchedList].text, untouchedText);
    EXPECT_EQ(port.lists[c.untouchedList].index, untouchedIndex);
}

INSTANTIATE_TEST_SUITE_P(
    MissingChoices, ConfirmWarns,
    ::testing::Values(WarningCase{"AgeTyped", -1, 5, kAgeWarning,
                                  "Inserire un Età compresa fra i 18 e i 45 anni!",
                                  ElementId::Combo1, ElementId::Combo2},
                      WarningCase{"MonthTyped", 7, -1, kMonthWarning,
                                  "Scegliere un Mese dall'elenco", ElementId::Combo2,
                                  ElementId::Combo1},
                      WarningCase{"BothTypedGivesOnlyTheAgeWarning", -1, -1, kAgeWarning,
                                  "Inserire un Età compresa fra i 18 e i 45 anni!",
                                  ElementId::Combo1, ElementId::Combo2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedWindow, BothMissingWarnsForTheAgeThenForTheMonthThenPredicts) {
    // Empty text counts as no selection just like any other text that is not an entry, because
    // typeIntoList always sets -1.
    port.typeIntoList(ElementId::Combo1, "");
    port.typeIntoList(ElementId::Combo2, "mese");

    // The first confirm warns about the age and resets Combo1 to "18", leaving the typed month
    // alone. The second warns about the month and resets it to "Gennaio". The third predicts 18
    // January, which is 102.
    confirm();
    EXPECT_EQ(port.lists[ElementId::Combo1].text, "18");
    EXPECT_EQ(port.lists[ElementId::Combo2].text, "mese");
    confirm();
    EXPECT_EQ(port.lists[ElementId::Combo2].text, "Gennaio");
    confirm();
    EXPECT_EQ(port.shownBitmap(), 102);

    std::vector<std::string> boxes;
    for (const std::string& call : port.calls) {
        // Only the box lines are kept, so the check covers the order of the warnings without the
        // calls around them.
        if (call.starts_with("box ")) {
            boxes.push_back(call);
        }
    }
    EXPECT_EQ(boxes, (Calls{kAgeWarning, kMonthWarning}));
}

TEST_F(LoadedWindow, AWarningLeavesAShownPictureInPlace) {
    select(ElementId::Combo2, 1);
    confirm();
    ASSERT_EQ(port.shownBitmap(), 101);
    // "17" is not an entry, so the age counts as missing and the confirm warns.
    port.typeIntoList(ElementId::Combo1, "17");
    confirm();
    EXPECT_EQ(port.shownBitmap(), 101);
    for (const std::string& call : port.calls) {
        // The warning path neither clears Image1 nor shows a new picture in it.
        EXPECT_FALSE(call.starts_with("clear") || call == "picture Image1 102") << call;
    }
}

TEST_F(LoadedWindow, ANewPredictionReplacesTheShownPictureWithAFreshLoad) {
    confirm();
    select(ElementId::Combo2, 1);
    confirm();
    confirm();
    EXPECT_EQ(port.shownBitmap(), 101);
    // Three confirms give three loads: each prediction loads its bitmap anew, even when it matches
    // the picture already shown.
    EXPECT_EQ(port.loadsOfBitmaps, 3);
}

// ---- Hover ------------------------------------------------------------------

TEST_F(LoadedWindow, EachMoveOverTheConfirmLabelLoadsTheHandCursorAnew) {
    move(ElementId::Label3);
    move(ElementId::Label3);
    // Each move over Label3 loads the cursor again and sets it, without reusing the one already
    // shown.
    EXPECT_EQ(port.calls,
              (Calls{"load cursor 101", "cursor custom", "load cursor 101", "cursor custom"}));
    EXPECT_EQ(port.customCursorId(), 101);
}

TEST_F(LoadedWindow, MovingIntoTheResultAreaRestoresTheArrowAndKeepsThePicture) {
    confirm();
    move(ElementId::Label3);
    port.calls.clear();
    move(ElementId::Image1);
    // Moving over Image1 only restores the arrow. The result picture (102 from the confirm) stays.
    EXPECT_EQ(port.calls, Calls{"cursor arrow"});
    EXPECT_EQ(port.customCursorId(), 0);
    EXPECT_EQ(port.shownBitmap(), 102);
}

TEST_F(LoadedWindow, MovingOverTheTopBandRestoresTheArrowThenClearsTheResult) {
    confirm();
    move(ElementId::Label3);
    port.calls.clear();
    move(ElementId::Image2);
    // Moving over Image2 restores the arrow first and then clears Image1.
    EXPECT_EQ(port.calls, (Calls{"cursor arrow", "clear Image1"}));
    EXPECT_EQ(port.customCursorId(), 0);
    EXPECT_EQ(port.shownBitmap(), 0);
}

TEST_F(LoadedWindow, TheResetAndClearingHappenOnEveryMoveEvenWithoutAHand) {
    move(ElementId::Image2);
    move(ElementId::Image1);
    // Both steps run even when there is no custom cursor and no picture: the clear is recorded
    // although Image1 was already empty.
    EXPECT_EQ(port.calls, (Calls{"cursor arrow", "clear Image1", "cursor arrow"}));
}

TEST_F(LoadedWindow, MovesOverOtherElementsHaveNoAction) {
    move(ElementId::Label3);
    port.calls.clear();
    for (ElementId other : {ElementId::Label1, ElementId::Label2, ElementId::Label5,
                            ElementId::Label4, ElementId::Label6, ElementId::Shape3,
                            ElementId::Frame1, ElementId::Combo1, ElementId::Form1}) {
        move(other);
    }
    EXPECT_EQ(port.calls, Calls{});
    EXPECT_EQ(port.customCursorId(), 101) << "the hand stays until a picture area is crossed";
}

} // namespace
