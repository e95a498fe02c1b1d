// An independent statement of what a confirmation must give for any pair of
// selection indices, used to sweep evaluateConfirm over the whole 16-bit range.
//
// It reads the chart's letters directly instead of going through lookupLetter
// and predict, so a fault in either shows up as a disagreement.
#pragma once

#include "core/prediction.h"

#include <cstddef>

namespace brivana::core::oracle {

inline bool isEntryOf(SelectionIndex index, int entryCount) {
    return index >= 0 && index < entryCount;
}

// The age is looked at first; an index outside its list means "not chosen".
inline ConfirmResult expectedConfirm(SelectionIndex ageIndex, SelectionIndex monthIndex) {
    if (!isEntryOf(ageIndex, kChartRows)) {
        return ConfirmResult::ageNotChosen();
    }
    if (!isEntryOf(monthIndex, kChartColumns)) {
        return ConfirmResult::monthNotChosen();
    }
    const char letter =
        kConceptionChart[static_cast<std::size_t>(ageIndex)][static_cast<std::size_t>(monthIndex)];
    return ConfirmResult::predicted(letter == 'M' ? Outcome::Male : Outcome::Female);
}

} // namespace brivana::core::oracle
