// The prediction core: the conception chart and the rules that turn the two
// list selections (mother's age, month of conception) into either a warning
// or a predicted outcome.
//
// Everything here is constant data and pure functions. The core knows nothing
// about windows: it never shows a warning or resets a list itself, it only
// says which warning is due and which selector the window should reset.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace brivana::core {

enum class Outcome { Male, Female };

// Rows are numbered 1..28 (row r is the age 17 + r), columns 1..12 (January to
// December). Each row is one text of twelve letters, 'M' or 'F'.
inline constexpr int kChartRows = 28;
inline constexpr int kChartColumns = 12;
inline constexpr int kFirstAge = 18;
inline constexpr int kLastAge = kFirstAge + kChartRows - 1;

using ConceptionChart = std::array<std::string_view, kChartRows>;

extern const ConceptionChart kConceptionChart;

// The letter of the chart at (row, column), both 1-based. Outside 1..28 x
// 1..12 there is no cell, and the answer is '\0' (no letter).
char lookupLetter(int row, int column);

// Male exactly when the cell holds the capital letter 'M'; any other letter,
// and the missing letter of a cell outside the chart, reads as Female.
Outcome predict(int row, int column);

// A selection index as a drop-down list reports it: -1 is "no entry
// selected", 0 the first entry.
using SelectionIndex = std::int16_t;

inline constexpr SelectionIndex kNoSelection = -1;
inline constexpr SelectionIndex kAgeEntryCount = kChartRows;
inline constexpr SelectionIndex kMonthEntryCount = kChartColumns;

enum class SelectorKind { Age, Month };

// Every warning is shown under this title.
inline constexpr std::string_view kWarningTitle = "ATTENZIONE";

struct Warning {
    std::string_view text;
    SelectorKind selectorToReset;
};

inline constexpr Warning kAgeWarning{"Inserire un Età compresa fra i 18 e i 45 anni!",
                                     SelectorKind::Age};
inline constexpr Warning kMonthWarning{"Scegliere un Mese dall'elenco", SelectorKind::Month};

// What a confirmation comes to: one of the two warnings, or an outcome.
class ConfirmResult {
public:
    enum class Kind { AgeNotChosen, MonthNotChosen, Predicted };

    static constexpr ConfirmResult ageNotChosen() { return ConfirmResult{Kind::AgeNotChosen}; }
    static constexpr ConfirmResult monthNotChosen() { return ConfirmResult{Kind::MonthNotChosen}; }
    static constexpr ConfirmResult predicted(Outcome outcome) {
        return ConfirmResult{Kind::Predicted, outcome};
    }

    constexpr Kind kind() const { return kind_; }
    constexpr bool isWarning() const { return kind_ != Kind::Predicted; }

    // The warning to show; only meaningful when isWarning().
    constexpr const Warning& warning() const {
        return kind_ == Kind::AgeNotChosen ? kAgeWarning : kMonthWarning;
    }

    // The predicted outcome; only meaningful for Kind::Predicted.
    constexpr Outcome outcome() const { return outcome_; }

    friend constexpr bool operator==(const ConfirmResult&, const ConfirmResult&) = default;

private:
    constexpr explicit ConfirmResult(Kind kind, Outcome outcome = Outcome::Female)
        : kind_(kind), outcome_(outcome) {}

    Kind kind_;
    Outcome outcome_;
};

// Decides a confirmation from the age and month selection indices. The age is
// examined first: with both missing only the age warning is given. An index
// that names no entry of its list (-1, any other negative value, or one at or
// past the list's size) counts as "not chosen".
ConfirmResult evaluateConfirm(SelectionIndex ageIndex, SelectionIndex monthIndex);

} // namespace brivana::core
