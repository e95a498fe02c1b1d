// Prints what a confirmation gives for every pair of list entries, as the
// texts the lists show: "<age>\t<month>\t<Male|Female>" per line. The
// random-input run compares the window's pictures with these answers.
#include "core/prediction.h"
#include "window/main_window.h"

#include <cstdio>
#include <string>

int main() {
    using namespace brivana;
    for (int age = 0; age < core::kAgeEntryCount; ++age) {
        for (int month = 0; month < core::kMonthEntryCount; ++month) {
            const core::ConfirmResult result = core::evaluateConfirm(
                static_cast<core::SelectionIndex>(age), static_cast<core::SelectionIndex>(month));
            const std::string_view name = window::kMonthNames[static_cast<std::size_t>(month)];
            std::printf("%d\t%.*s\t%s\n", core::kFirstAge + age, static_cast<int>(name.size()),
                        name.data(), result.outcome() == core::Outcome::Male ? "Male" : "Female");
        }
    }
    return 0;
}
