// Exhaustive sweep: evaluateConfirm against the chart rule for every one of the
// 65,536 x 65,536 pairs of 16-bit selection indices. Prints how many pairs gave
// each kind of result and the first disagreement, if any; exits 1 on one.
#include "core/prediction.h"
#include "core/tests/confirm_oracle.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

using brivana::core::ConfirmResult;
using brivana::core::evaluateConfirm;
using brivana::core::Outcome;
using brivana::core::SelectionIndex;
using brivana::core::oracle::expectedConfirm;

constexpr int kMinIndex = std::numeric_limits<SelectionIndex>::min();
constexpr int kMaxIndex = std::numeric_limits<SelectionIndex>::max();

struct Mismatch {
    int age;
    int month;
};

// Counts per result: age warning, month warning, Male, Female.
struct Tally {
    std::array<std::uint64_t, 4> counts{};
    std::optional<Mismatch> firstMismatch;
};

std::size_t slotOf(const ConfirmResult& result) {
    switch (result.kind()) {
    case ConfirmResult::Kind::AgeNotChosen:
        return 0;
    case ConfirmResult::Kind::MonthNotChosen:
        return 1;
    case ConfirmResult::Kind::Predicted:
        break;
    }
    return result.outcome() == Outcome::Male ? 2 : 3;
}

void sweepAges(int firstAge, int lastAge, Tally& tally) {
    for (int age = firstAge; age <= lastAge; ++age) {
        const auto ageIndex = static_cast<SelectionIndex>(age);
        for (int month = kMinIndex; month <= kMaxIndex; ++month) {
            const auto monthIndex = static_cast<SelectionIndex>(month);
            const ConfirmResult result = evaluateConfirm(ageIndex, monthIndex);
            if (!(result == expectedConfirm(ageIndex, monthIndex)) && !tally.firstMismatch) {
                tally.firstMismatch = Mismatch{age, month};
            }
            ++tally.counts[slotOf(result)];
        }
    }
}

} // namespace

int main() {
    const auto start = std::chrono::steady_clock::now();
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int span = (kMaxIndex - kMinIndex + 1 + threads - 1) / threads;

    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        const int first = kMinIndex + t * span;
        const int last = std::min(kMaxIndex, first + span - 1);
        workers.emplace_back(sweepAges, first, last,
                             std::ref(tallies[static_cast<std::size_t>(t)]));
    }
    for (auto& worker : workers) {
        worker.join();
    }

    Tally total;
    for (const Tally& tally : tallies) {
        for (std::size_t slot = 0; slot < total.counts.size(); ++slot) {
            total.counts[slot] += tally.counts[slot];
        }
        if (tally.firstMismatch && !total.firstMismatch) {
            total.firstMismatch = tally.firstMismatch;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::uint64_t pairs =
        total.counts[0] + total.counts[1] + total.counts[2] + total.counts[3];
    std::printf("pairs swept:      %llu (65536 x 65536) in %.1f s on %d threads\n",
                static_cast<unsigned long long>(pairs), seconds, threads);
    std::printf("age warning:      %llu\n", static_cast<unsigned long long>(total.counts[0]));
    std::printf("month warning:    %llu\n", static_cast<unsigned long long>(total.counts[1]));
    std::printf("predicted Male:   %llu\n", static_cast<unsigned long long>(total.counts[2]));
    std::printf("predicted Female: %llu\n", static_cast<unsigned long long>(total.counts[3]));
    // Only the 28 x 12 entry pairs predict, 175 of them Male; every other pair
    // with an age entry is a month warning, and the rest are age warnings.
    constexpr std::uint64_t kAllPairs = 65536ull * 65536ull;
    constexpr std::uint64_t kMonthWarnings = 28ull * (65536 - 12);
    const bool countsAsExpected = pairs == kAllPairs && total.counts[2] == 175 &&
                                  total.counts[3] == 161 && total.counts[1] == kMonthWarnings;
    if (!countsAsExpected) {
        std::printf("UNEXPECTED COUNTS: the sweep missed pairs or the chart changed\n");
        return 1;
    }
    if (total.firstMismatch) {
        std::printf("DISAGREEMENT at (%d, %d)\n", total.firstMismatch->age,
                    total.firstMismatch->month);
        return 1;
    }
    std::printf("every pair agrees with the chart rule\n");
    return 0;
}
