#include "window/qt/platform_choice.h"

#include <QByteArray>
#include <QtGlobal>

namespace brivana::window::qt {

std::optional<std::string> preferredPlatform(const DisplayEnvironment& environment) {
    const bool waylandSession =
        !environment.waylandDisplay.empty() || environment.sessionType == "wayland";
    if (!environment.qpaPlatform.empty() || environment.display.empty() || !waylandSession) {
        return std::nullopt;
    }
    // Qt tries the platforms of the list in turn.
    return "xcb;wayland";
}

void preferXOnWayland() {
    const QByteArray qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    const QByteArray sessionType = qgetenv("XDG_SESSION_TYPE");
    const auto view = [](const QByteArray& bytes) {
        return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    const auto platform = preferredPlatform({.qpaPlatform = view(qpaPlatform),
                                             .display = view(display),
                                             .waylandDisplay = view(waylandDisplay),
                                             .sessionType = view(sessionType)});
    if (platform) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
    }
}

} // namespace brivana::window::qt
