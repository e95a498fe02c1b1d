#include "resources/resources.h"

#include "resources/embedded.h"
#include "resources/formats.h"
#include "version_data.h"

#include <array>

namespace brivana::resources {
namespace {

std::span<const std::byte> bytesOf(const unsigned char* data, std::size_t size) {
    return std::as_bytes(std::span(data, size));
}

const std::array<Resource, 6>& resourceTable() {
    using namespace embedded;
    static const std::array<Resource, 6> table{{
        {ResourceType::Bitmap, kMaleResultPictureId, kLanguageItalian,
         bytesOf(bitmap_101_bin, bitmap_101_bin_size)},
        {ResourceType::Bitmap, kFemaleResultPictureId, kLanguageItalian,
         bytesOf(bitmap_102_bin, bitmap_102_bin_size)},
        {ResourceType::Cursor, 1, kLanguageItalian, bytesOf(cursor_1_bin, cursor_1_bin_size)},
        {ResourceType::GroupCursor, kHandCursorId, kLanguageItalian,
         bytesOf(group_cursor_101_bin, group_cursor_101_bin_size)},
        {ResourceType::Icon, 30001, kLanguageNeutral, bytesOf(icon_30001_bin, icon_30001_bin_size)},
        {ResourceType::GroupIcon, kProgramIconId, kLanguageNeutral,
         bytesOf(group_icon_1_bin, group_icon_1_bin_size)},
    }};
    return table;
}

// The image a group directory names, looked up under the image type.
const Resource* groupImage(ResourceType groupType, ResourceType imageType, std::uint16_t groupId) {
    const Resource* group = findResource(groupType, groupId);
    if (group == nullptr) {
        return nullptr;
    }
    const auto directory = readGroupDirectory(group->bytes);
    if (!directory || directory->entries.empty()) {
        return nullptr;
    }
    return findResource(imageType, directory->entries.front().imageId);
}

} // namespace

std::span<const Resource> allResources() {
    return resourceTable();
}

const Resource* findResource(ResourceType type, std::uint16_t id) {
    for (const Resource& resource : resourceTable()) {
        if (resource.type == type && resource.id == id) {
            return &resource;
        }
    }
    return nullptr;
}

std::span<const std::byte> backgroundJpeg() {
    return bytesOf(embedded::background_jpg, embedded::background_jpg_size);
}

std::optional<Image> loadBitmap(std::uint16_t id) {
    const Resource* bitmap = findResource(ResourceType::Bitmap, id);
    return bitmap == nullptr ? std::nullopt : decodeBitmap(bitmap->bytes);
}

std::optional<CursorImage> loadCursor(std::uint16_t groupId) {
    const Resource* cursor = groupImage(ResourceType::GroupCursor, ResourceType::Cursor, groupId);
    return cursor == nullptr ? std::nullopt : decodeCursorImage(cursor->bytes);
}

std::optional<Image> loadIcon(std::uint16_t groupId) {
    const Resource* icon = groupImage(ResourceType::GroupIcon, ResourceType::Icon, groupId);
    return icon == nullptr ? std::nullopt : decodeIconImage(icon->bytes);
}

const VersionRecord& versionRecord() {
    static constexpr VersionRecord record{
        .fileVersion = {BRIVANA_VERSION_NUMBERS},
        .productVersion = {BRIVANA_VERSION_NUMBERS},
        .companyName = BRIVANA_COMPANY_NAME,
        .productName = BRIVANA_PRODUCT_NAME,
        .fileVersionText = BRIVANA_FILE_VERSION_TEXT,
        .productVersionText = BRIVANA_PRODUCT_VERSION_TEXT,
        .internalName = BRIVANA_INTERNAL_NAME,
        .originalFilename = BRIVANA_ORIGINAL_FILENAME,
        .stringTable = BRIVANA_STRING_TABLE,
    };
    return record;
}

} // namespace brivana::resources
