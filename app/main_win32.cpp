// Starts Brivana on Windows: limits where DLLs are loaded from, builds the
// window through the Win32 backend, lets the load action prepare it, shows it
// and runs the message loop until it is closed. When the window cannot be
// made, the user is told so and the program ends with a failure status. The
// command line is not read.
#include "window/main_window.h"
#include "window/win32/win32_toolkit.h"

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    brivana::window::win32::limitDllSearchToSystemFolder();
    brivana::window::win32::Win32Toolkit toolkit(instance);
    if (const std::wstring_view failure = toolkit.creationFailure(); !failure.empty()) {
        brivana::window::win32::showStartFailure(failure);
        return EXIT_FAILURE;
    }
    brivana::window::MainWindow window(toolkit);
    toolkit.start(window);
    return toolkit.run();
}
