// Starts Brivana: builds the window through the Qt backend, lets the load
// action prepare it, shows it and runs the event loop until it is closed.
#include "resources/resources.h"
#include "window/main_window.h"
#include "window/qt/platform_choice.h"
#include "window/qt/qt_toolkit.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The program reads no command line: the toolkit gets only the program's
    // name, so that its own options (-reverse, -stylesheet, -qwindowgeometry
    // and the like) change nothing. Both outlive the application, as Qt asks.
    static char fallbackName[] = "brivana"; // started with an empty argument list
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    // On a Wayland desktop with XWayland, X keeps the window centred and on top.
    brivana::window::qt::preferXOnWayland();
    QApplication application(toolkitArgc, toolkitArgv);
    const auto& version = brivana::resources::versionRecord();
    QApplication::setApplicationName(QString::fromUtf8(
        version.productName.data(), static_cast<qsizetype>(version.productName.size())));
    QApplication::setApplicationVersion(QString::fromUtf8(
        version.fileVersionText.data(), static_cast<qsizetype>(version.fileVersionText.size())));

    // Lets the desktop match the window to its installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(BRIVANA_APP_ID));

    brivana::window::qt::QtToolkit toolkit;
    brivana::window::MainWindow window(toolkit);
    toolkit.start(window);
    return QApplication::exec();
}
