// Starts Brivana in the browser: the page already shows the form; the
// backend takes it over, the load action prepares it, and from then on the
// page delivers its events. main returns; the program lives on with the page.
#include "window/main_window.h"
#include "window/web/web_toolkit.h"

int main() {
    static brivana::window::web::WebToolkit toolkit;
    static brivana::window::MainWindow window(toolkit);
    toolkit.start(window);
    return 0;
}
