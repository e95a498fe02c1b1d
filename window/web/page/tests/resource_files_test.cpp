#include "window/web/page/resource_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace brivana::window::web;

unsigned u8(const std::vector<std::byte>& file, std::size_t at) {
    return std::to_integer<unsigned>(file.at(at));
}
unsigned u16(const std::vector<std::byte>& file, std::size_t at) {
    return u8(file, at) | u8(file, at + 1) << 8;
}
std::uint32_t u32(const std::vector<std::byte>& file, std::size_t at) {
    return u16(file, at) | static_cast<std::uint32_t>(u16(file, at + 2)) << 16;
}

TEST(ResourceFiles, ResultPicturesAreBmpFilesOfTheirDibs) {
    for (const std::uint16_t id : {101, 102}) {
        SCOPED_TRACE(id);
        const std::vector<std::byte> file = bitmapFile(id);
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(u8(file, 0), 'B');
        EXPECT_EQ(u8(file, 1), 'M');
        EXPECT_EQ(u32(file, 2), file.size());
        // 24 bits per pixel, no colour table: the pixels follow both headers.
        EXPECT_EQ(u32(file, 10), 14u + 40u);
        EXPECT_EQ(u32(file, 14 + 4), 160u); // width
        EXPECT_EQ(u32(file, 14 + 8), 120u); // height, bottom-up
        EXPECT_EQ(u16(file, 14 + 14), 24u); // bits per pixel
        EXPECT_EQ(file.size(), 14u + 40u + 160u * 3u * 120u);
    }
}

TEST(ResourceFiles, HandCursorIsACurFileWithItsHotspot) {
    const std::vector<std::byte> file = cursorFile(101);
    ASSERT_GE(file.size(), 22u + 40u);
    EXPECT_EQ(u16(file, 0), 0u);
    EXPECT_EQ(u16(file, 2), 2u); // a cursor
    EXPECT_EQ(u16(file, 4), 1u); // one image
    EXPECT_EQ(u8(file, 6), 32u);
    EXPECT_EQ(u8(file, 7), 32u);
    EXPECT_EQ(u8(file, 8), 16u);   // 4 bits per pixel: 16 colours
    EXPECT_EQ(u16(file, 10), 12u); // hotspot x
    EXPECT_EQ(u16(file, 12), 1u);  // hotspot y
    EXPECT_EQ(u32(file, 14), file.size() - 22u);
    EXPECT_EQ(u32(file, 18), 22u);
    EXPECT_EQ(u32(file, 22 + 8), 64u); // the DIB counts the colour image and the mask
}

TEST(ResourceFiles, ProgramIconIsAnIcoFile) {
    const std::vector<std::byte> file = iconFile(1);
    ASSERT_GE(file.size(), 22u + 40u);
    EXPECT_EQ(u16(file, 2), 1u); // an icon
    EXPECT_EQ(u16(file, 4), 1u);
    EXPECT_EQ(u8(file, 6), 64u);
    EXPECT_EQ(u8(file, 7), 64u);
    EXPECT_EQ(u16(file, 10), 1u);  // planes
    EXPECT_EQ(u16(file, 12), 24u); // bits per pixel
    EXPECT_EQ(u32(file, 14), file.size() - 22u);
    EXPECT_EQ(u32(file, 18), 22u);
}

TEST(ResourceFiles, UnknownIdsGiveNoFile) {
    EXPECT_TRUE(bitmapFile(103).empty());
    EXPECT_TRUE(bitmapFile(1).empty());
    EXPECT_TRUE(cursorFile(102).empty());
    EXPECT_TRUE(cursorFile(1).empty()); // cursor image 1 is no cursor group
    EXPECT_TRUE(iconFile(30001).empty());
}

} // namespace
