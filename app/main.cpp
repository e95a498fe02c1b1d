#include "core/prediction.h"

#include <cstdio>

// Placeholder until the window exists: shows that the core links and answers.
int main() {
    const auto result = brivana::core::evaluateConfirm(0, 0);
    std::puts(result.isWarning() ? "warning" : "Brivana: prediction core ready");
    return 0;
}
