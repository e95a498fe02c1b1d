// The embedded resources as stored: every format fact is read straight from
// the bytes at its fixed offset, not through the decoders, so a fault in a
// decoder cannot hide a fault in the data. Then the loaders, and what the
// decoded pictures show.
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace brivana::resources {
namespace {

unsigned u8(std::span<const std::byte> bytes, std::size_t at) {
    return std::to_integer<unsigned>(bytes[at]);
}
unsigned u16(std::span<const std::byte> bytes, std::size_t at) {
    return u8(bytes, at) | u8(bytes, at + 1) << 8;
}
std::uint32_t u32(std::span<const std::byte> bytes, std::size_t at) {
    return u16(bytes, at) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}
std::int32_t i32(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<std::int32_t>(u32(bytes, at));
}

std::span<const std::byte> bytesOf(ResourceType type, std::uint16_t id) {
    const Resource* resource = findResource(type, id);
    return resource == nullptr ? std::span<const std::byte>{} : resource->bytes;
}

// The header fields every stored DIB here must carry.
struct ExpectedDib {
    std::int32_t width;
    std::int32_t storedHeight; // positive: bottom-up
    unsigned bitCount;
    std::int32_t pixelsPerMeter;
    std::size_t totalSize;
};

void expectDibHeader(std::span<const std::byte> dib, const ExpectedDib& expected) {
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(dib.size(), expected.totalSize);
    EXPECT_EQ(u32(dib, 0), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(i32(dib, 4), expected.width);
    EXPECT_EQ(i32(dib, 8), expected.storedHeight);
    EXPECT_EQ(u16(dib, 12), 1u) << "planes";
    EXPECT_EQ(u16(dib, 14), expected.bitCount);
    EXPECT_EQ(u32(dib, 16), 0u) << "uncompressed";
    EXPECT_EQ(i32(dib, 24), expected.pixelsPerMeter);
    EXPECT_EQ(i32(dib, 28), expected.pixelsPerMeter);
}

TEST(EmbeddedBytes, ResultBitmapsAre24BitBottomUp96DpiWithoutColourTable) {
    for (std::uint16_t id : {kMaleResultPictureId, kFemaleResultPictureId}) {
        SCOPED_TRACE(id);
        const auto dib = bytesOf(ResourceType::Bitmap, id);
        // 160 pixels of 3 bytes are 480 bytes a row, already whole words; the
        // pixels follow the header directly, so there is no colour table.
        expectDibHeader(dib, {160, 120, 24, 3780, 40 + 480 * 120});
        EXPECT_EQ(u32(dib, 32), 0u) << "colours used";
        EXPECT_EQ(findResource(ResourceType::Bitmap, id)->language, kLanguageItalian);
    }
}

TEST(EmbeddedBytes, HandCursorIsOne4BitImageWithTheStandardPalette) {
    const auto group = bytesOf(ResourceType::GroupCursor, kHandCursorId);
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(u16(group, 0), 0u);
    EXPECT_EQ(u16(group, 2), 2u) << "a cursor group";
    EXPECT_EQ(u16(group, 4), 1u) << "one entry";
    EXPECT_EQ(u16(group, 6), 32u);
    EXPECT_EQ(u16(group, 8), 32u);
    EXPECT_EQ(u16(group, 10), 0u) << "planes";
    EXPECT_EQ(u16(group, 12), 0u) << "bit count";
    EXPECT_EQ(u16(group, 18), 1u) << "held as cursor image 1";

    const auto cursor = bytesOf(ResourceType::Cursor, 1);
    EXPECT_EQ(u32(group, 14), cursor.size());
    ASSERT_GE(cursor.size(), 4u);
    EXPECT_EQ(u16(cursor, 0), 12u) << "hotspot x";
    EXPECT_EQ(u16(cursor, 2), 1u) << "hotspot y";
    const auto dib = cursor.subspan(4);
    // Palette of 16, then 32 rows of 16 bytes of colour and 32 of 4 of mask.
    expectDibHeader(dib, {32, 64, 4, 0, 40 + 16 * 4 + 32 * 16 + 32 * 4});

    constexpr std::array<std::uint32_t, 16> standard{
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (std::size_t i = 0; i < standard.size(); ++i) {
        const std::size_t at = 40 + i * 4;
        const std::uint32_t rgb = u8(dib, at + 2) << 16 | u8(dib, at + 1) << 8 | u8(dib, at);
        EXPECT_EQ(rgb, standard[i]) << "palette entry " << i;
    }

    // A pixel whose mask bit is set shows the screen through it when its
    // colour is black, and inverts the screen otherwise; none may invert.
    int clear = 0;
    for (std::size_t row = 0; row < 32; ++row) {
        for (std::size_t x = 0; x < 32; ++x) {
            const unsigned colourByte = u8(dib, 104 + row * 16 + x / 2);
            const unsigned index = x % 2 == 0 ? colourByte >> 4 : colourByte & 0x0F;
            const bool masked = (u8(dib, 104 + 512 + row * 4 + x / 8) >> (7 - x % 8) & 1) != 0;
            if (masked) {
                ++clear;
                EXPECT_EQ(index, 0u) << "inverting pixel at " << x << ", row " << row;
            }
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_LT(clear, 32 * 32);
}

TEST(EmbeddedBytes, ProgramIconIsOne64By64TwentyFourBitImageWithMask) {
    const auto group = bytesOf(ResourceType::GroupIcon, kProgramIconId);
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(u16(group, 2), 1u) << "an icon group";
    EXPECT_EQ(u16(group, 4), 1u) << "one entry";
    EXPECT_EQ(u8(group, 6), 64u);
    EXPECT_EQ(u8(group, 7), 64u);
    EXPECT_EQ(u16(group, 10), 1u) << "planes";
    EXPECT_EQ(u16(group, 12), 24u) << "bit count";
    EXPECT_EQ(u16(group, 18), 30001u) << "held as icon image 30001";

    const auto icon = bytesOf(ResourceType::Icon, 30001);
    EXPECT_EQ(u32(group, 14), icon.size());
    expectDibHeader(icon, {64, 128, 24, 0, 40 + 64 * 192 + 64 * 8});
    EXPECT_EQ(findResource(ResourceType::GroupIcon, kProgramIconId)->language, kLanguageNeutral);
    EXPECT_EQ(findResource(ResourceType::Icon, 30001)->language, kLanguageNeutral);
}

TEST(EmbeddedBytes, BackgroundIsABaseline640By480ThreeComponentJpeg) {
    const auto jpeg = backgroundJpeg();
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(u8(jpeg, 0), 0xFFu);
    EXPECT_EQ(u8(jpeg, 1), 0xD8u) << "start of image";
    EXPECT_EQ(u8(jpeg, jpeg.size() - 2), 0xFFu);
    EXPECT_EQ(u8(jpeg, jpeg.size() - 1), 0xD9u) << "end of image";

    // Walk the marker segments up to the start of the scan and collect the
    // frame headers (SOF0 to SOF15, leaving out DHT, JPG and DAC).
    std::vector<unsigned> frames;
    std::size_t frameAt = 0;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        ASSERT_EQ(u8(jpeg, at), 0xFFu) << "marker expected at " << at;
        const unsigned marker = u8(jpeg, at + 1);
        if (marker == 0xDA) {
            break;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            frames.push_back(marker);
            frameAt = at + 4;
        }
        at += 2 + (u8(jpeg, at + 2) << 8 | u8(jpeg, at + 3));
    }
    ASSERT_EQ(frames, std::vector<unsigned>{0xC0}) << "one baseline frame";
    EXPECT_EQ(u8(jpeg, frameAt), 8u) << "bits per sample";
    EXPECT_EQ(u8(jpeg, frameAt + 1) << 8 | u8(jpeg, frameAt + 2), 480u) << "height";
    EXPECT_EQ(u8(jpeg, frameAt + 3) << 8 | u8(jpeg, frameAt + 4), 640u) << "width";
    EXPECT_EQ(u8(jpeg, frameAt + 5), 3u) << "components";
}

TEST(ResourceTable, TheTypeDecidesWhichResourceAnIdNames) {
    const Resource* bitmap = findResource(ResourceType::Bitmap, 101);
    const Resource* cursorGroup = findResource(ResourceType::GroupCursor, 101);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(cursorGroup, nullptr);
    EXPECT_NE(bitmap, cursorGroup);
    EXPECT_EQ(bitmap->type, ResourceType::Bitmap);
    EXPECT_EQ(cursorGroup->type, ResourceType::GroupCursor);

    const struct {
        ResourceType type;
        std::uint16_t id;
    } missing[] = {{ResourceType::Bitmap, 103}, {ResourceType::Bitmap, 1},
                   {ResourceType::Cursor, 101}, {ResourceType::GroupCursor, 1},
                   {ResourceType::Icon, 1},     {ResourceType::GroupIcon, 30001}};
    for (const auto& m : missing) {
        EXPECT_EQ(findResource(m.type, m.id), nullptr) << static_cast<int>(m.type) << " " << m.id;
    }
    EXPECT_FALSE(loadBitmap(103));
    EXPECT_FALSE(loadCursor(1));
    EXPECT_FALSE(loadIcon(30001));

    for (const Resource& resource : allResources()) {
        EXPECT_FALSE(resource.bytes.empty());
        EXPECT_EQ(findResource(resource.type, resource.id), &resource) << "ids unique per type";
        const bool iconPart =
            resource.type == ResourceType::Icon || resource.type == ResourceType::GroupIcon;
        EXPECT_EQ(resource.language, iconPart ? kLanguageNeutral : kLanguageItalian);
    }
}

// Colour parts of an ARGB pixel.
int red(std::uint32_t p) {
    return static_cast<int>(p >> 16 & 0xFF);
}
int green(std::uint32_t p) {
    return static_cast<int>(p >> 8 & 0xFF);
}
int blue(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
int alpha(std::uint32_t p) {
    return static_cast<int>(p >> 24);
}

std::uint32_t pixelAt(const Image& image, int x, int y) {
    return image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                      static_cast<std::size_t>(x)];
}

TEST(Loaders, EachCallDecodesAFreshPicture) {
    auto first = loadBitmap(kMaleResultPictureId);
    ASSERT_TRUE(first);
    const std::vector<std::uint32_t> original = first->argb;
    first->argb.assign(first->argb.size(), 0);
    const auto second = loadBitmap(kMaleResultPictureId);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->argb, original) << "a change to one picture reached the next";

    auto cursor = loadCursor(kHandCursorId);
    ASSERT_TRUE(cursor);
    cursor->image.argb.clear();
    ASSERT_TRUE(loadCursor(kHandCursorId));
    EXPECT_EQ(loadCursor(kHandCursorId)->image.argb.size(), 32u * 32u);
}

// The share of a picture's pixels that pass a test.
template <typename Test> double share(const Image& image, Test test) {
    int count = 0;
    for (std::uint32_t p : image.argb) {
        count += test(p) ? 1 : 0;
    }
    return static_cast<double>(count) / static_cast<double>(image.argb.size());
}

bool paleBlue(std::uint32_t p) {
    return blue(p) >= 225 && blue(p) > red(p) + 15 && green(p) > red(p);
}
bool palePink(std::uint32_t p) {
    return red(p) >= 235 && red(p) > green(p) + 15 && blue(p) > green(p);
}

TEST(ResultPictures, ShowTheirOwnGround) {
    const auto male = loadBitmap(kMaleResultPictureId);
    const auto female = loadBitmap(kFemaleResultPictureId);
    ASSERT_TRUE(male && female);
    for (const Image* image : {&*male, &*female}) {
        EXPECT_EQ(image->width, 160);
        EXPECT_EQ(image->height, 120);
        EXPECT_EQ(share(*image, [](std::uint32_t p) { return alpha(p) == 255; }), 1.0);
    }
    EXPECT_GT(share(*male, paleBlue), 0.4);
    EXPECT_LT(share(*male, palePink), 0.05);
    EXPECT_GT(share(*female, palePink), 0.4);
    EXPECT_LT(share(*female, paleBlue), 0.05);
    // The two are different pictures, not one in two colours.
    EXPECT_NE(male->argb, female->argb);
}

TEST(HandCursor, IsClearAroundTheHandAndOpaqueAtTheFingertip) {
    const auto cursor = loadCursor(kHandCursorId);
    ASSERT_TRUE(cursor);
    const Image& image = cursor->image;
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 32);
    EXPECT_EQ(cursor->hotspotX, 12);
    EXPECT_EQ(cursor->hotspotY, 1);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {12, 0}}) {
        EXPECT_EQ(pixelAt(image, x, y), 0u) << x << ", " << y;
    }
    EXPECT_EQ(alpha(pixelAt(image, 12, 1)), 255) << "the fingertip";
    EXPECT_EQ(share(image, [](std::uint32_t p) { return alpha(p) != 0 && alpha(p) != 255; }), 0.0);
    // The hand is white below the fingertip, and the cuff is blue.
    EXPECT_EQ(pixelAt(image, 11, 4), 0xFFFFFFFFu);
    EXPECT_GT(share(image, [](std::uint32_t p) { return p == 0xFFFFFFFFu; }), 0.15);
    EXPECT_GT(share(image, [](std::uint32_t p) { return p == 0xFF000080u; }), 0.02);
    EXPECT_GT(share(image, [](std::uint32_t p) { return p == 0xFF0000FFu; }), 0.005);
}

TEST(ProgramIcon, IsAFlowerOnAClearGroundDrawnWithDoubledPixels) {
    const auto icon = loadIcon(kProgramIconId);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width, 64);
    ASSERT_EQ(icon->height, 64);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) {
        EXPECT_EQ(alpha(pixelAt(*icon, x, y)), 0) << x << ", " << y;
    }
    const double opaque = share(*icon, [](std::uint32_t p) { return alpha(p) == 255; });
    EXPECT_GT(opaque, 0.3);
    EXPECT_LT(opaque, 0.9);
    EXPECT_GT(share(*icon, [](std::uint32_t p) { return alpha(p) == 255 && palePink(p); }) +
                  share(*icon,
                        [](std::uint32_t p) {
                            return alpha(p) == 255 && red(p) > 200 && green(p) < 140;
                        }),
              0.1)
        << "pink petals";
    for (int y = 0; y < 64; y += 2) {
        for (int x = 0; x < 64; x += 2) {
            const std::uint32_t p = pixelAt(*icon, x, y);
            ASSERT_TRUE(pixelAt(*icon, x + 1, y) == p && pixelAt(*icon, x, y + 1) == p &&
                        pixelAt(*icon, x + 1, y + 1) == p)
                << "block at " << x << ", " << y;
        }
    }
}

} // namespace
} // namespace brivana::resources
