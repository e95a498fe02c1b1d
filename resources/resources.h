// The program's embedded resources: the two result pictures, the hand cursor,
// the program icon, the version record and the window's background picture.
//
// Resources are kept the way a Windows executable keeps them, by type and
// numeric id with a language tag, so that a lookup by id means the same on
// every system. This header is plain C++: it hands out the embedded bytes and
// decodes the bitmap, cursor and icon formats into ARGB pixels. Turning those
// pixels into toolkit objects is left to the window backend.
#pragma once

#include "core/prediction.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brivana::resources {

// The Windows resource type numbers.
enum class ResourceType : std::uint16_t {
    Cursor = 1,
    Bitmap = 2,
    Icon = 3,
    GroupCursor = 12,
    GroupIcon = 14,
    Version = 16,
};

inline constexpr std::uint16_t kLanguageNeutral = 0;
inline constexpr std::uint16_t kLanguageItalian = 1040;

struct Resource {
    ResourceType type;
    std::uint16_t id;
    std::uint16_t language;
    std::span<const std::byte> bytes;
};

// Every embedded resource, in a fixed order.
std::span<const Resource> allResources();

// The resource of this type and id, or nullptr. The type decides: bitmap 101
// and cursor group 101 are different resources.
const Resource* findResource(ResourceType type, std::uint16_t id);

// The window's background picture, a baseline JPEG file.
std::span<const std::byte> backgroundJpeg();

inline constexpr std::uint16_t kMaleResultPictureId = 101;
inline constexpr std::uint16_t kFemaleResultPictureId = 102;
inline constexpr std::uint16_t kHandCursorId = 101;
inline constexpr std::uint16_t kProgramIconId = 1;
// On Windows the part of the background picture that the window shows is raw
// data (RT_RCDATA) under this id: a device-independent bitmap, ready to draw.
inline constexpr std::uint16_t kBackgroundPictureId = 1;

constexpr std::uint16_t resultPictureId(core::Outcome outcome) {
    return outcome == core::Outcome::Male ? kMaleResultPictureId : kFemaleResultPictureId;
}

// Decoded pixels: rows top to bottom, each pixel 0xAARRGGBB with straight
// (not premultiplied) alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

struct CursorImage {
    Image image; // transparent where the AND mask is set
    int hotspotX = 0;
    int hotspotY = 0;
};

// Each call decodes the embedded bytes anew and returns a fresh object;
// nothing is cached. An unknown id gives std::nullopt.
std::optional<Image> loadBitmap(std::uint16_t id);
std::optional<CursorImage> loadCursor(std::uint16_t groupId);
std::optional<Image> loadIcon(std::uint16_t groupId);

// The version record's fields (resources/version.cmake, which also writes the
// Windows executable's version resource); on Linux the application name and
// version are set from them.
struct VersionRecord {
    std::uint16_t fileVersion[4];
    std::uint16_t productVersion[4];
    std::string_view companyName;
    std::string_view productName;
    std::string_view fileVersionText;
    std::string_view productVersionText;
    std::string_view internalName;
    std::string_view originalFilename;
    std::string_view stringTable; // language and code page, "041004B0"
};

const VersionRecord& versionRecord();

} // namespace brivana::resources
