#include "prediction.h"

namespace brivana::core {

// Row r belongs to the age 17 + r; the first letter of a row is January.
const ConceptionChart kConceptionChart = {
    "FMFMMMMMMMMM", // 18
    "MFMFFMMFMMFF", // 19
    "FMFMMMMMMFMM", // 20
    "MFFFFFFFFFFF", // 21
    "FMMFMFFMFFFF", // 22
    "MMMFMMFFFMMF", // 23
    "MFFMMFMFMMFM", // 24
    "FMFMFMFMFMMM", // 25
    "MMMMMFMFFMFF", // 26
    "FFMMFMFFMFMM", // 27
    "MMMFFMFMFFMF", // 28
    "FMFFMFMMFMFF", // 29
    "MMFMFMMMMMMM", // 30
    "MMMMFFMFMFFF", // 31
    "MFFMFMMFMMFM", // 32
    "FMMFFMFMFMMF", // 33
    "MMFFMFMMFMFF", // 34
    "MFMFMFMFMMFM", // 35
    "MFMMMFMMFFFF", // 36
    "FFMFFFMFFMMM", // 37
    "MMFFMFFMFFMF", // 38
    "FFMFFFMFMMFM", // 39
    "MMMFMFMFMFFM", // 40
    "FFMFMMFFMFMF", // 41
    "MFFMMMMMFMFM", // 42
    "FMFFMMMFFFMM", // 43
    "MFFFMFMMFMFM", // 44
    "FMFMFFMFMFMF", // 45
};

char lookupLetter(int row, int column) {
    if (row < 1 || row > kChartRows) {
        return '\0';
    }
    const std::string_view letters = kConceptionChart[static_cast<std::size_t>(row - 1)];
    if (column < 1 || static_cast<std::size_t>(column) > letters.size()) {
        return '\0';
    }
    return letters[static_cast<std::size_t>(column - 1)];
}

Outcome predict(int row, int column) {
    return lookupLetter(row, column) == 'M' ? Outcome::Male : Outcome::Female;
}

namespace {

bool namesAnEntry(SelectionIndex index, SelectionIndex entryCount) {
    return index >= 0 && index < entryCount;
}

} // namespace

ConfirmResult evaluateConfirm(SelectionIndex ageIndex, SelectionIndex monthIndex) {
    if (!namesAnEntry(ageIndex, kAgeEntryCount)) {
        return ConfirmResult::ageNotChosen();
    }
    if (!namesAnEntry(monthIndex, kMonthEntryCount)) {
        return ConfirmResult::monthNotChosen();
    }
    // Rows and columns are 1-based: the first list entry is row/column 1.
    return ConfirmResult::predicted(predict(ageIndex + 1, monthIndex + 1));
}

} // namespace brivana::core
