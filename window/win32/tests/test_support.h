// What the Win32 backend's tests share: counting the GDI and USER objects a
// process holds, to see whether repeated work leaves any behind, and making a
// step of the window's creation fail.
#pragma once

#include "window/win32/win32_toolkit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace brivana::window::win32 {

inline BOOL CALLBACK countWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

inline BOOL CALLBACK countWindowAndChildren(HWND window, LPARAM count) {
    countWindow(window, count);
    EnumChildWindows(window, countWindow, count);
    return TRUE;
}

// The windows of this thread, child windows included.
inline int threadWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countWindowAndChildren,
                      reinterpret_cast<LPARAM>(&count));
    return count;
}

// How many GDI or USER objects the process holds. Wine does not count them
// (GetGuiResources gives 0), but it takes a handle's low word alone as the
// slot of its table, whatever object lives there now; so there the GDI
// objects, icons and cursors are found by trying the slots one by one, and
// the windows by enumerating them.
inline int objectsInUse(DWORD kind) {
    if (const DWORD counted = GetGuiResources(GetCurrentProcess(), kind)) {
        return static_cast<int>(counted);
    }
    int count = kind == GR_USEROBJECTS ? threadWindows() : 0;
    for (UINT_PTR slot = 1; slot <= 0xFFFF; ++slot) {
        const auto handle = reinterpret_cast<HANDLE>(slot);
        if (kind == GR_GDIOBJECTS) {
            count += GetObjectType(handle) != 0 ? 1 : 0;
            continue;
        }
        ICONINFO icon{};
        if (GetIconInfo(static_cast<HICON>(handle), &icon)) {
            DeleteObject(icon.hbmMask);
            DeleteObject(icon.hbmColor);
            ++count;
        }
    }
    return count;
}

struct ObjectCounts {
    int gdi = 0;
    int user = 0;
};

// Runs `cycle` `cycles` times and returns the highest counts read over the
// last `sampled` of them. A reading rises and falls a little from one cycle
// to the next with what the system keeps cached, so the highest reading over
// several cycles is compared, not a single one.
template <class Cycle> ObjectCounts highestCountsOver(int cycles, int sampled, const Cycle& cycle) {
    ObjectCounts highest;
    for (int i = 0; i < cycles; ++i) {
        cycle();
        if (i >= cycles - sampled) {
            highest.gdi = std::max(highest.gdi, objectsInUse(GR_GDIOBJECTS));
            highest.user = std::max(highest.user, objectsInUse(GR_USEROBJECTS));
        }
    }
    return highest;
}

// Whether `cycles` more runs of `cycle` left the counts where a first run of
// them brought them (the caches fill in the first rounds): objects left
// behind in every cycle push them on by at least `cycles`.
template <class Cycle>
::testing::AssertionResult leavesNoObjectsBehind(int cycles, const Cycle& cycle) {
    constexpr int kSampled = 6;
    const ObjectCounts before = highestCountsOver(20, kSampled, cycle);
    const ObjectCounts after = highestCountsOver(cycles, kSampled, cycle);
    if (std::abs(after.gdi - before.gdi) < cycles / 2 &&
        std::abs(after.user - before.user) < cycles / 2) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "GDI objects " << before.gdi << " -> " << after.gdi << ", USER objects "
           << before.user << " -> " << after.user << " over " << cycles << " cycles";
}

// Makes `step` fail in every toolkit while it lives.
class FailingStep {
public:
    explicit FailingStep(CreationStep step) { Win32Toolkit::failStepForTests(step); }
    ~FailingStep() { Win32Toolkit::failStepForTests(std::nullopt); }
    FailingStep(const FailingStep&) = delete;
    FailingStep& operator=(const FailingStep&) = delete;
};

} // namespace brivana::window::win32
