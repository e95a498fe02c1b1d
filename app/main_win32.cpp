// Starts Brivana on Windows: builds the window through the Win32 backend,
// lets the load action prepare it, shows it and runs the message loop until
// it is closed. The command line is not read.
#include "window/main_window.h"
#include "window/win32/win32_toolkit.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    brivana::window::win32::Win32Toolkit toolkit(instance);
    brivana::window::MainWindow window(toolkit);
    toolkit.start(window);
    return toolkit.run();
}
