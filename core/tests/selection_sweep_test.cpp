// Sampled sweep of evaluateConfirm over the 16-bit selection indices a list can
// report. The exhaustive sweep of all 2^32 pairs is the program
// bench/index_sweep (run by `make bench`); this one is small enough to run in
// every test run, sanitizers included, where undefined behaviour on an odd
// index would stop it.
#include "core/prediction.h"
#include "core/tests/confirm_oracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using brivana::core::ConfirmResult;
using brivana::core::evaluateConfirm;
using brivana::core::SelectionIndex;
using brivana::core::oracle::expectedConfirm;

constexpr int kMinIndex = std::numeric_limits<SelectionIndex>::min();
constexpr int kMaxIndex = std::numeric_limits<SelectionIndex>::max();

// Every index from -64 to 95, where the list boundaries and the 16-bit row and
// column arithmetic could go wrong, plus both ends of the range and the values
// next to them.
std::vector<SelectionIndex> edgeIndices() {
    std::vector<SelectionIndex> indices;
    for (int index = -64; index < 96; ++index) {
        indices.push_back(static_cast<SelectionIndex>(index));
    }
    for (const int index : {kMinIndex, kMinIndex + 1, kMinIndex + 2, -256, -255, 255, 256,
                            kMaxIndex - 2, kMaxIndex - 1, kMaxIndex}) {
        indices.push_back(static_cast<SelectionIndex>(index));
    }
    return indices;
}

::testing::AssertionResult agreesWithOracle(SelectionIndex age, SelectionIndex month) {
    const ConfirmResult actual = evaluateConfirm(age, month);
    if (actual == expectedConfirm(age, month)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << age << ", " << month << ") gives kind " << static_cast<int>(actual.kind());
}

TEST(SelectionSweep, EveryPairOfEdgeIndicesAgreesWithTheChartRule) {
    const std::vector<SelectionIndex> indices = edgeIndices();
    for (const SelectionIndex age : indices) {
        for (const SelectionIndex month : indices) {
            ASSERT_TRUE(agreesWithOracle(age, month));
        }
    }
}

// Each edge index against every 16-bit value of the other list: a fault that
// depends on the far value alone (a sign or width slip) cannot hide.
TEST(SelectionSweep, EdgeIndicesAgainstTheWholeRangeOfTheOtherList) {
    for (const SelectionIndex fixed : edgeIndices()) {
        for (int other = kMinIndex; other <= kMaxIndex; ++other) {
            const auto index = static_cast<SelectionIndex>(other);
            ASSERT_TRUE(agreesWithOracle(fixed, index));
            ASSERT_TRUE(agreesWithOracle(index, fixed));
        }
    }
}

TEST(SelectionSweep, RandomPairsOverTheWholeRangeAgreeWithTheChartRule) {
    // A fixed seed: a failure names its pair and replays the same way.
    constexpr std::uint32_t seed = 20'261'213;
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> anyIndex(kMinIndex, kMaxIndex);
    for (int sample = 0; sample < 1'000'000; ++sample) {
        const auto age = static_cast<SelectionIndex>(anyIndex(random));
        const auto month = static_cast<SelectionIndex>(anyIndex(random));
        ASSERT_TRUE(agreesWithOracle(age, month));
    }
}

} // namespace
