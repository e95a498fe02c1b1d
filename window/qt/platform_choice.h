// Which of Qt's window system platforms the program asks for.
//
// A Wayland client can neither place its window nor keep it above others, so
// on a Wayland desktop the window would be neither centred nor topmost.
// Where an X display is available there too (XWayland), the program asks for
// X first and falls back to Wayland if X cannot be reached. A platform the
// user chose (QT_QPA_PLATFORM) is never overridden, and where there is no X
// display, or no Wayland session, Qt's own choice stands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivana::window::qt {

// The values of the environment variables the choice depends on; an unset
// variable is empty.
struct DisplayEnvironment {
    std::string_view qpaPlatform{};    // QT_QPA_PLATFORM: the user's choice
    std::string_view display{};        // DISPLAY: an X display
    std::string_view waylandDisplay{}; // WAYLAND_DISPLAY
    std::string_view sessionType{};    // XDG_SESSION_TYPE
};

// The value for QT_QPA_PLATFORM, or nothing to leave Qt's choice alone.
std::optional<std::string> preferredPlatform(const DisplayEnvironment& environment);

// Reads the variables above and sets QT_QPA_PLATFORM where the program
// prefers a platform. Call before the application object is created.
void preferXOnWayland();

} // namespace brivana::window::qt
