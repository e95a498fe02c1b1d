#include "core/prediction.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using brivana::core::ConfirmResult;
using brivana::core::evaluateConfirm;
using brivana::core::kChartColumns;
using brivana::core::kChartRows;
using brivana::core::lookupLetter;
using brivana::core::Outcome;
using brivana::core::predict;
using brivana::core::SelectionIndex;
using brivana::core::SelectorKind;
using Kind = ConfirmResult::Kind;

// ---- The chart as written down, every cell through the confirm rules ------------

struct ChartRow {
    int age;
    std::string_view letters; // January first
};

// The chart row by row, copied from its written form; nothing here is derived
// from the program's own table.
constexpr std::array<ChartRow, 28> kChartAsWritten = {{
    {18, "FMFMMMMMMMMM"}, {19, "MFMFFMMFMMFF"}, {20, "FMFMMMMMMFMM"}, {21, "MFFFFFFFFFFF"},
    {22, "FMMFMFFMFFFF"}, {23, "MMMFMMFFFMMF"}, {24, "MFFMMFMFMMFM"}, {25, "FMFMFMFMFMMM"},
    {26, "MMMMMFMFFMFF"}, {27, "FFMMFMFFMFMM"}, {28, "MMMFFMFMFFMF"}, {29, "FMFFMFMMFMFF"},
    {30, "MMFMFMMMMMMM"}, {31, "MMMMFFMFMFFF"}, {32, "MFFMFMMFMMFM"}, {33, "FMMFFMFMFMMF"},
    {34, "MMFFMFMMFMFF"}, {35, "MFMFMFMFMMFM"}, {36, "MFMMMFMMFFFF"}, {37, "FFMFFFMFFMMM"},
    {38, "MMFFMFFMFFMF"}, {39, "FFMFFFMFMMFM"}, {40, "MMMFMFMFMFFM"}, {41, "FFMFMMFFMFMF"},
    {42, "MFFMMMMMFMFM"}, {43, "FMFFMMMFFFMM"}, {44, "MFFFMFMMFMFM"}, {45, "FMFMFFMFMFMF"},
}};

TEST(ConceptionChart, EveryCellConfirmsAsTheWrittenChartSays) {
    constexpr std::array<std::string_view, 12> kMonths = {
        "Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
        "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    for (const ChartRow& row : kChartAsWritten) {
        ASSERT_EQ(row.letters.size(), kMonths.size()) << row.age;
        for (std::size_t month = 0; month < kMonths.size(); ++month) {
            const ConfirmResult result = evaluateConfirm(static_cast<SelectionIndex>(row.age - 18),
                                                         static_cast<SelectionIndex>(month));
            const ConfirmResult expected = ConfirmResult::predicted(
                row.letters[month] == 'M' ? Outcome::Male : Outcome::Female);
            EXPECT_EQ(result, expected) << row.age << " years, " << kMonths[month]
                                        << ": the chart says " << row.letters[month];
        }
    }
}

// ---- The chart, read only through lookupLetter -------------------------------

TEST(ConceptionChart, HoldsOnlyMAndFWithTheStatedTotals) {
    int males = 0;
    int females = 0;
    for (int row = 1; row <= kChartRows; ++row) {
        for (int column = 1; column <= kChartColumns; ++column) {
            const char letter = lookupLetter(row, column);
            ASSERT_TRUE(letter == 'M' || letter == 'F')
                << "row " << row << " column " << column << " holds '" << letter << "'";
            (letter == 'M' ? males : females) += 1;
        }
    }
    EXPECT_EQ(males + females, 336);
    EXPECT_EQ(males, 175);
    EXPECT_EQ(females, 161);
}

TEST(ConceptionChart, MalesPerMonthMatchTheColumnCounts) {
    constexpr std::array<int, 12> kMalesPerMonth = {16, 16, 14, 12, 16, 13, 19, 13, 13, 16, 13, 14};
    for (int column = 1; column <= kChartColumns; ++column) {
        int males = 0;
        for (int row = 1; row <= kChartRows; ++row) {
            males += lookupLetter(row, column) == 'M' ? 1 : 0;
        }
        EXPECT_EQ(males, kMalesPerMonth[static_cast<std::size_t>(column - 1)])
            << "month " << column;
    }
}

// Rows whose pattern is stated in words: the months (1-based) that give Male.
struct RowPattern {
    int row;
    std::array<bool, 12> male;
};

TEST(ConceptionChart, RowsWithAStatedPattern) {
    constexpr bool M = true;
    constexpr bool F = false;
    const std::array<RowPattern, 2> rows = {{
        // 21 years: Male for January only.
        {4, {M, F, F, F, F, F, F, F, F, F, F, F}},
        // 30 years: Female only for March and May.
        {13, {M, M, F, M, F, M, M, M, M, M, M, M}},
    }};
    for (const RowPattern& pattern : rows) {
        for (int column = 1; column <= kChartColumns; ++column) {
            const Outcome expected = pattern.male[static_cast<std::size_t>(column - 1)]
                                         ? Outcome::Male
                                         : Outcome::Female;
            EXPECT_EQ(predict(pattern.row, column), expected)
                << "row " << pattern.row << " column " << column;
        }
    }
}

TEST(ConceptionChart, CornerCells) {
    struct Cell {
        int row;
        int column;
        char letter;
    };
    constexpr std::array<Cell, 5> kCells = {{
        {1, 1, 'F'},   // 18 years, January
        {1, 2, 'M'},   // 18 years, February
        {1, 12, 'M'},  // 18 years, December
        {28, 1, 'F'},  // 45 years, January
        {28, 12, 'F'}, // 45 years, December
    }};
    for (const Cell& cell : kCells) {
        EXPECT_EQ(lookupLetter(cell.row, cell.column), cell.letter)
            << "row " << cell.row << " column " << cell.column;
    }
}

// ---- The decision rule -----------------------------------------------------------

TEST(Predict, IsMaleExactlyWhereTheLetterIsM) {
    for (int row = 1; row <= kChartRows; ++row) {
        for (int column = 1; column <= kChartColumns; ++column) {
            const Outcome expected =
                lookupLetter(row, column) == 'M' ? Outcome::Male : Outcome::Female;
            EXPECT_EQ(predict(row, column), expected) << "row " << row << " column " << column;
        }
    }
}

TEST(Predict, CellsOutsideTheChartHaveNoLetterAndReadAsFemale) {
    struct Cell {
        int row;
        int column;
    };
    constexpr std::array<Cell, 10> kOutside = {{
        {0, 1},
        {29, 1},
        {1, 0},
        {1, 13},
        {0, 0},
        {29, 13},
        {-1, 5},
        {5, -1},
        {INT_MIN, INT_MIN},
        {INT_MAX, INT_MAX},
    }};
    for (const Cell& cell : kOutside) {
        EXPECT_EQ(lookupLetter(cell.row, cell.column), '\0')
            << "row " << cell.row << " column " << cell.column;
        EXPECT_EQ(predict(cell.row, cell.column), Outcome::Female)
            << "row " << cell.row << " column " << cell.column;
    }
}

// ---- The confirm rules -------------------------------------------------------------

struct ConfirmCase {
    SelectionIndex age;
    SelectionIndex month;
    ConfirmResult expected;
};

TEST(EvaluateConfirm, DecidesWarningsAndOutcomes) {
    const std::array<ConfirmCase, 8> kCases = {{
        {-1, -1, ConfirmResult::ageNotChosen()}, // both missing: only the age warning
        {-1, 5, ConfirmResult::ageNotChosen()},
        {0, -1, ConfirmResult::monthNotChosen()},
        {0, 0, ConfirmResult::predicted(Outcome::Female)},   // 18, January
        {0, 1, ConfirmResult::predicted(Outcome::Male)},     // 18, February
        {3, 0, ConfirmResult::predicted(Outcome::Male)},     // 21, January
        {3, 11, ConfirmResult::predicted(Outcome::Female)},  // 21, December
        {27, 11, ConfirmResult::predicted(Outcome::Female)}, // 45, December
    }};
    for (const ConfirmCase& c : kCases) {
        EXPECT_EQ(evaluateConfirm(c.age, c.month), c.expected)
            << "(" << c.age << ", " << c.month << ")";
    }
}

TEST(EvaluateConfirm, EveryEntryPairPredictsItsOwnCell) {
    for (int age = 0; age < kChartRows; ++age) {
        for (int month = 0; month < kChartColumns; ++month) {
            const ConfirmResult result = evaluateConfirm(static_cast<SelectionIndex>(age),
                                                         static_cast<SelectionIndex>(month));
            ASSERT_EQ(result.kind(), Kind::Predicted);
            EXPECT_EQ(result.outcome(), predict(age + 1, month + 1))
                << "age index " << age << " month index " << month;
        }
    }
}

// An index that names no entry of its list is treated like -1, whatever its value.
TEST(EvaluateConfirm, IndicesOutsideTheirListCountAsNotChosen) {
    constexpr std::array<SelectionIndex, 5> kBadAges = {INT16_MIN, -2, -1, 28, INT16_MAX};
    constexpr std::array<SelectionIndex, 5> kBadMonths = {INT16_MIN, -2, -1, 12, INT16_MAX};
    constexpr std::array<SelectionIndex, 4> kAnyMonth = {0, 11, 12, INT16_MIN};
    for (const SelectionIndex age : kBadAges) {
        for (const SelectionIndex month : kAnyMonth) {
            EXPECT_EQ(evaluateConfirm(age, month).kind(), Kind::AgeNotChosen)
                << "(" << age << ", " << month << ")";
        }
    }
    for (const SelectionIndex month : kBadMonths) {
        for (const SelectionIndex age : {SelectionIndex{0}, SelectionIndex{27}}) {
            EXPECT_EQ(evaluateConfirm(age, month).kind(), Kind::MonthNotChosen)
                << "(" << age << ", " << month << ")";
        }
    }
}

TEST(EvaluateConfirm, WarningsCarryTheirExactTextsAndTheSelectorToReset) {
    // Byte for byte: the accent is the UTF-8 pair C3 A0, the apostrophe is ASCII 0x27.
    const ConfirmResult age = evaluateConfirm(-1, 0);
    ASSERT_TRUE(age.isWarning());
    EXPECT_EQ(std::string(age.warning().text),
              "Inserire un Et\xC3\xA0 compresa fra i 18 e i 45 anni!");
    EXPECT_EQ(age.warning().selectorToReset, SelectorKind::Age);

    const ConfirmResult month = evaluateConfirm(0, -1);
    ASSERT_TRUE(month.isWarning());
    EXPECT_EQ(std::string(month.warning().text), "Scegliere un Mese dall\x27"
                                                 "elenco");
    EXPECT_EQ(month.warning().selectorToReset, SelectorKind::Month);

    EXPECT_EQ(std::string(brivana::core::kWarningTitle), "ATTENZIONE");
    EXPECT_FALSE(evaluateConfirm(0, 0).isWarning());
}

} // namespace
