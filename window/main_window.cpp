#include "window/main_window.h"

#include "resources/resources.h"

#include <string>

namespace brivana::window {

void MainWindow::load() {
    loadAction();
}

void MainWindow::click(ElementId element) {
    // The confirm label stands in for the hidden button: its click runs the
    // button's click action.
    if (element == kConfirmControl || element == ElementId::Command1) {
        confirmAction();
    }
}

void MainWindow::mouseMove(ElementId element, const MouseMove&) {
    switch (element) {
    case ElementId::Label3:
        handCursorOn();
        break;
    case ElementId::Image1:
        cursorReset();
        break;
    case ElementId::Image2:
        cursorReset();
        resultCleared();
        break;
    default:
        break;
    }
}

void MainWindow::loadAction() {
    port_.makeTopmost();
    for (int age = core::kFirstAge; age <= core::kLastAge; ++age) {
        port_.appendListEntry(ElementId::Combo1, std::to_string(age));
    }
    port_.setListIndex(ElementId::Combo1, 0);
    for (const std::string_view month : kMonthNames) {
        port_.appendListEntry(ElementId::Combo2, month);
    }
    port_.setListIndex(ElementId::Combo2, 0);
    // The conception chart is constant data of the core: nothing to fill.
}

void MainWindow::confirmAction() {
    const core::SelectionIndex age = port_.listIndex(ElementId::Combo1);
    const core::SelectionIndex month = port_.listIndex(ElementId::Combo2);
    const core::ConfirmResult result = core::evaluateConfirm(age, month);
    if (result.isWarning()) {
        showWarning(result.warning());
        return;
    }
    port_.showPicture(ElementId::Image1,
                      port_.loadBitmap(resources::resultPictureId(result.outcome())));
}

void MainWindow::showWarning(const core::Warning& warning) {
    port_.setLabelText(ElementId::Label4, warning.text);
    port_.setPanelVisible(ElementId::Frame1, true);
    port_.showMessageBox(warning.text, core::kWarningTitle); // the answer is not used
    const ElementId list =
        warning.selectorToReset == core::SelectorKind::Age ? ElementId::Combo1 : ElementId::Combo2;
    port_.setListIndex(list, 0);
    port_.setPanelVisible(ElementId::Frame1, false);
}

void MainWindow::handCursorOn() {
    port_.setCustomCursor(port_.loadCursor(resources::kHandCursorId));
}

void MainWindow::cursorReset() {
    port_.resetCursor();
}

void MainWindow::resultCleared() {
    port_.clearPicture(ElementId::Image1);
}

} // namespace brivana::window
