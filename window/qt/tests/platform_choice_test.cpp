// The window system platform the program asks Qt for, from the environment.
#include "window/qt/platform_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using brivana::window::qt::DisplayEnvironment;
using brivana::window::qt::preferredPlatform;

struct PlatformCase {
    const char* situation;
    DisplayEnvironment environment;
    std::optional<std::string> asked; // nothing: Qt's own choice
};

TEST(PreferredPlatform, XWhereAWaylandDesktopAlsoOffersXUnlessTheUserChose) {
    const PlatformCase cases[] = {
        {"Wayland desktop with XWayland",
         {.display = ":0", .waylandDisplay = "wayland-0", .sessionType = "wayland"},
         "xcb;wayland"},
        {"XWayland, the session type unset",
         {.display = ":1", .waylandDisplay = "wayland-1"},
         "xcb;wayland"},
        {"XWayland, no Wayland socket named",
         {.display = ":0", .sessionType = "wayland"},
         "xcb;wayland"},
        {"Wayland without X", {.waylandDisplay = "wayland-0", .sessionType = "wayland"}, {}},
        {"the user chose Wayland",
         {.qpaPlatform = "wayland", .display = ":0", .waylandDisplay = "wayland-0"},
         {}},
        {"the user chose X", {.qpaPlatform = "xcb", .display = ":0", .waylandDisplay = "w"}, {}},
        {"the user chose offscreen", {.qpaPlatform = "offscreen", .display = ":0"}, {}},
        {"an X session", {.display = ":0", .sessionType = "x11"}, {}},
        {"no display at all", {}, {}},
    };
    for (const PlatformCase& c : cases) {
        EXPECT_EQ(preferredPlatform(c.environment), c.asked) << c.situation;
    }
}

} // namespace
