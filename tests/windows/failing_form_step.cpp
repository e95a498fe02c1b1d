// Linked into a copy of the Windows program for the end-to-end tests: in it
// the system refuses to create the form, so the tests see what a user would
// see when the window cannot be made. Brivana.exe itself has no such switch.
#include "window/win32/win32_toolkit.h"

namespace {

const bool formRefused = [] {
    brivana::window::win32::Win32Toolkit::failStepForTests(
        brivana::window::win32::CreationStep::Form);
    return true;
}();

} // namespace
