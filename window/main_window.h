// The main window's actions, bound to the elements of the layout table
// (layout.h). The actions call only the toolkit port and the prediction core
// and keep no state between events.
#pragma once

#include "window/accessibility.h"
#include "window/toolkit_port.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace brivana::window {

inline constexpr std::array<std::string_view, 12> kMonthNames{
    "Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
    "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

// The label that stands in for the hidden button Command1: its click runs
// the confirm action, and assistive technology presents it as a push button.
inline constexpr ElementId kConfirmControl = ElementId::Label3;

class MainWindow final : public ToolkitEvents {
public:
    explicit MainWindow(ToolkitPort& port) : port_(port) {}

    void load() override;
    void click(ElementId element) override;
    void mouseMove(ElementId element, const MouseMove& move) override;

private:
    void loadAction();
    void confirmAction();
    void handCursorOn();
    void cursorReset();
    void resultCleared();
    void showWarning(const core::Warning& warning);

    ToolkitPort& port_;
};

} // namespace brivana::window
