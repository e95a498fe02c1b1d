// Decoders for the stored forms of the embedded resources: the bytes a
// Windows resource section holds for a bitmap (a device-independent bitmap
// without its file header), a cursor image (a 2 + 2-byte hotspot, then a DIB
// whose height counts the colour image and the AND mask), an icon image (the
// same without the hotspot) and the group directories that name them.
//
// Every decoder checks sizes before it reads and answers std::nullopt for
// bytes that are not a well-formed resource of its kind.
#pragma once

#include "resources/resources.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace brivana::resources {

// BITMAPINFOHEADER, the fields this program reads.
struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: rows stored bottom-up
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPixelsPerMeter = 0;
    std::int32_t yPixelsPerMeter = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t coloursImportant = 0;
};

inline constexpr std::size_t kDibHeaderSize = 40;
inline constexpr std::uint32_t kUncompressed = 0; // BI_RGB

std::optional<DibHeader> readDibHeader(std::span<const std::byte> bytes);

// The number of palette entries that follow the header.
std::uint32_t paletteSize(const DibHeader& header);

// Bytes in one stored row: whole 32-bit words.
std::size_t dibStride(std::int32_t width, int bitCount);

// An RT_BITMAP: a plain DIB, 1, 4, 8 or 24 bits per pixel, uncompressed.
std::optional<Image> decodeBitmap(std::span<const std::byte> dib);

// An RT_ICON: a DIB of twice the image's height, the colour image followed by
// the 1-bit AND mask; masked pixels come out fully transparent.
std::optional<Image> decodeIconImage(std::span<const std::byte> icon);

// An RT_CURSOR: the hotspot, then an icon image.
std::optional<CursorImage> decodeCursorImage(std::span<const std::byte> cursor);

// One entry of an RT_GROUP_ICON or RT_GROUP_CURSOR directory.
struct GroupEntry {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t colourCount = 0; // icons only
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t bytesInResource = 0;
    std::uint16_t imageId = 0;
};

struct GroupDirectory {
    std::uint16_t kind = 0; // 1 icon, 2 cursor
    std::vector<GroupEntry> entries;
};

inline constexpr std::uint16_t kIconGroupKind = 1;
inline constexpr std::uint16_t kCursorGroupKind = 2;
inline constexpr std::size_t kGroupHeaderSize = 6;
inline constexpr std::size_t kGroupEntrySize = 14;

std::optional<GroupDirectory> readGroupDirectory(std::span<const std::byte> bytes);

} // namespace brivana::resources
