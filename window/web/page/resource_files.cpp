/*
 * Turns embedded bitmap, cursor and icon resources into standalone files by putting the header
 * each file format needs in front of the resource's own bytes. A bitmap gets the 14-byte "BM"
 * header, with a pixel offset worked out from its DIB header and colour table. An icon or cursor
 * group is resolved by groupImage to its first image, and iconDirectoryFile writes a one-entry
 * directory before that image. Every field is written least significant byte first through the
 * append helpers, and any failed lookup or decode gives an empty vector.
 */
#include "window/web/page/resource_files.h"

#include "resources/formats.h"
#include "resources/resources.h"

namespace brivana::window::web {

namespace {

using resources::ResourceType;

// Fixed header sizes: the bitmap file header, the icon directory and one directory entry, so the
// image in a one-entry file starts at 6 + 16 = 22.
constexpr std::size_t kBitmapFileHeaderSize = 14;
constexpr std::size_t kIconDirectorySize = 6;
constexpr std::size_t kIconDirectoryEntrySize = 16;
constexpr std::size_t kCursorHotspotSize = 4; // before the image in an RT_CURSOR
constexpr std::uint16_t kIconFileKind = 1;
constexpr std::uint16_t kCursorFileKind = 2;

// Only the low byte is kept; appendU16 and appendU32 build on this, so every value lands in
// little-endian order, as BMP and ICO fields are stored.
void appendU8(std::vector<std::byte>& out, unsigned value) {
    out.push_back(static_cast<std::byte>(value & 0xFFu));
}

void appendU16(std::vector<std::byte>& out, unsigned value) {
    appendU8(out, value);
    appendU8(out, value >> 8);
}

void appendU32(std::vector<std::byte>& out, std::uint32_t value) {
    appendU16(out, value & 0xFFFFu);
    appendU16(out, value >> 16);
}

void appendBytes(std::vector<std::byte>& out, std::span<const std::byte> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The group's first image and its directory entry.
struct GroupImage {
    resources::GroupEntry entry;
    const resources::Resource* image = nullptr;
};

// Gives an empty GroupImage with a null image when the group is missing, when its directory does
// not read, or when the directory has no entries. A group whose first image id has no resource
// also gives a null image, and each caller tests for that.
GroupImage groupImage(ResourceType groupType, ResourceType imageType, std::uint16_t groupId) {
    const resources::Resource* group = resources::findResource(groupType, groupId);
    if (group == nullptr) {
        return {};
    }
    const auto directory = resources::readGroupDirectory(group->bytes);
    if (!directory || directory->entries.empty()) {
        return {};
    }
    const resources::GroupEntry& entry = directory->entries.front();
    return {entry, resources::findResource(imageType, entry.imageId)};
}

// An .ico or .cur file of one image: the directory, its one entry (whose two
// 16-bit fields after the colour count are the planes and bit count of an
// icon, the hotspot of a cursor), then the image.
std::vector<std::byte> iconDirectoryFile(std::uint16_t kind, const resources::DibHeader& header,
                                         unsigned field1, unsigned field2,
                                         std::span<const std::byte> image) {
    std::vector<std::byte> file;
    appendU16(file, 0);
    appendU16(file, kind);
    appendU16(file, 1);
    // A side must fit in one byte, so 256 pixels or more are written as 0, e.g. a 256-pixel-wide
    // image stores 0.
    const auto side = [](std::int32_t pixels) {
        return pixels >= 256 ? 0u : unsigned(pixels);
    };
    appendU8(file, side(header.width));
    appendU8(file, side(header.height / 2)); // the stored height counts the mask too
    // The colour count is 2^bitCount below 8 bits, e.g. 4 bits gives 16; 8 or more bits store 0.
    appendU8(file, header.bitCount < 8 ? 1u << header.bitCount : 0u);
    appendU8(file, 0);
    appendU16(file, field1);
    appendU16(file, field2);
    appendU32(file, static_cast<std::uint32_t>(image.size()));
    // The image's offset: the directory plus its single entry, 22 bytes.
    appendU32(file, kIconDirectorySize + kIconDirectoryEntrySize);
    appendBytes(file, image);
    return file;
}

} // namespace

std::vector<std::byte> bitmapFile(std::uint16_t bitmapId) {
    const resources::Resource* bitmap = resources::findResource(ResourceType::Bitmap, bitmapId);
    // The decode check comes first, so the header read below can be used without a further test.
    if (bitmap == nullptr || !resources::decodeBitmap(bitmap->bytes)) {
        return {};
    }
    const auto header = resources::readDibHeader(bitmap->bytes);
    // Pixels follow the file header, the DIB header and the colour table; for a 24-bit image with
    // a 40-byte header and no palette that is 14 + 40 + 0 = 54.
    const std::size_t pixelsAt =
        kBitmapFileHeaderSize + header->headerSize +
        std::size_t{resources::paletteSize(*header)} * 4; // four bytes a colour
    std::vector<std::byte> file;
    appendU8(file, 'B');
    appendU8(file, 'M');
    // The file is exactly the 14-byte header plus the resource, so its size is their sum.
    appendU32(file, static_cast<std::uint32_t>(kBitmapFileHeaderSize + bitmap->bytes.size()));
    appendU32(file, 0);
    appendU32(file, static_cast<std::uint32_t>(pixelsAt));
    appendBytes(file, bitmap->bytes);
    return file;
}

std::vector<std::byte> cursorFile(std::uint16_t cursorGroupId) {
    const GroupImage found =
        groupImage(ResourceType::GroupCursor, ResourceType::Cursor, cursorGroupId);
    if (found.image == nullptr) {
        return {};
    }
    const auto cursor = resources::decodeCursorImage(found.image->bytes);
    // The .cur entry carries the hotspot, so the file takes only the DIB that follows the
    // RT_CURSOR's 4 hotspot bytes.
    const std::span<const std::byte> image = found.image->bytes.subspan(kCursorHotspotSize);
    const auto header = resources::readDibHeader(image);
    if (!cursor || !header) {
        return {};
    }
    return iconDirectoryFile(kCursorFileKind, *header, static_cast<unsigned>(cursor->hotspotX),
                             static_cast<unsigned>(cursor->hotspotY), image);
}

std::vector<std::byte> iconFile(std::uint16_t iconGroupId) {
    const GroupImage found = groupImage(ResourceType::GroupIcon, ResourceType::Icon, iconGroupId);
    if (found.image == nullptr || !resources::decodeIconImage(found.image->bytes)) {
        return {};
    }
    const auto header = resources::readDibHeader(found.image->bytes);
    // For an icon the entry's two fields are the DIB's planes and bit count, and the whole
    // resource is the image.
    return iconDirectoryFile(kIconFileKind, *header, header->planes, header->bitCount,
                             found.image->bytes);
}

} // namespace brivana::window::web
