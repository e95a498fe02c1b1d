// The decoders, on small hand-made resources where each fault shows: row
// order, row padding, nibble order, the AND mask, and bytes that are cut
// short or carry fields the decoders do not accept.
#include "resources/formats.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace brivana::resources {
namespace {

using Bytes = std::vector<std::byte>;

void put16(Bytes& out, unsigned value) {
    out.push_back(std::byte(value & 0xFF));
    out.push_back(std::byte(value >> 8 & 0xFF));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putBytes(Bytes& out, std::initializer_list<unsigned> values) {
    for (unsigned value : values) {
        out.push_back(std::byte(value));
    }
}

struct HeaderFields {
    std::int32_t width;
    std::int32_t height;
    unsigned bitCount;
    unsigned planes = 1;
    std::uint32_t compression = 0;
};

Bytes header(const HeaderFields& fields) {
    Bytes out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(fields.width));
    put32(out, static_cast<std::uint32_t>(fields.height));
    put16(out, fields.planes);
    put16(out, fields.bitCount);
    put32(out, fields.compression);
    for (int i = 0; i < 5; ++i) {
        put32(out, 0);
    }
    return out;
}

// A 3 × 2 picture at 24 bits: each stored row is 9 bytes of pixels and 3 of
// padding. Stored bottom-up, the first row in the bytes is the picture's
// bottom row.
Bytes threeByTwo24(std::int32_t height) {
    Bytes out = header({3, height, 24});
    putBytes(out, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xEE, 0xEE, 0xEE});
    putBytes(out, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xEE, 0xEE, 0xEE});
    return out;
}

TEST(DecodeBitmap, RowOrderFollowsTheSignOfTheHeight) {
    const std::uint32_t firstStored[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    const std::uint32_t secondStored[3] = {0xFF302010, 0xFF605040, 0xFF908070};
    const struct {
        std::int32_t height;
        int topRowIsStoredRow;
    } cases[] = {{2, 1}, {-2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const auto image = decodeBitmap(threeByTwo24(c.height));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, 3);
        ASSERT_EQ(image->height, 2);
        const auto* top = c.topRowIsStoredRow == 0 ? firstStored : secondStored;
        const auto* bottom = c.topRowIsStoredRow == 0 ? secondStored : firstStored;
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(image->argb[static_cast<std::size_t>(x)], top[x]);
            EXPECT_EQ(image->argb[static_cast<std::size_t>(3 + x)], bottom[x]);
        }
    }
}

TEST(DecodeBitmap, FourBitPixelsTakeTheHighNibbleFirst) {
    Bytes dib = header({3, 1, 4});
    // A two-colour palette is not enough for 4 bits: the palette holds all
    // sixteen entries, and only entries 1, 2 and 3 are set here.
    for (int i = 0; i < 16; ++i) {
        putBytes(dib, {static_cast<unsigned>(i * 16), 0x00, 0x00, 0x00});
    }
    putBytes(dib, {0x12, 0x30, 0x00, 0x00});
    const auto image = decodeBitmap(dib);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->argb, (std::vector<std::uint32_t>{0xFF000010, 0xFF000020, 0xFF000030}));
}

// A 2 × 2 icon image, 24 bits, with its AND mask: the top-left pixel is
// masked, the others opaque.
Bytes iconTwoByTwo() {
    Bytes out = header({2, 4, 24});
    putBytes(out, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00, 0x00}); // bottom row
    putBytes(out, {0x00, 0x00, 0x00, 0x07, 0x08, 0x09, 0x00, 0x00}); // top row
    putBytes(out, {0x00, 0x00, 0x00, 0x00});                         // mask, bottom row
    putBytes(out, {0x80, 0x00, 0x00, 0x00});                         // mask, top row
    return out;
}

TEST(DecodeIconImage, MaskedPixelsAreClearAndTheRestOpaque) {
    const auto image = decodeIconImage(iconTwoByTwo());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->argb,
              (std::vector<std::uint32_t>{0x00000000, 0xFF090807, 0xFF030201, 0xFF060504}));
}

TEST(DecodeCursorImage, ReadsTheHotspotBeforeTheImage) {
    Bytes cursor;
    put16(cursor, 1);
    put16(cursor, 0);
    const Bytes icon = iconTwoByTwo();
    cursor.insert(cursor.end(), icon.begin(), icon.end());
    const auto decoded = decodeCursorImage(cursor);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->hotspotX, 1);
    EXPECT_EQ(decoded->hotspotY, 0);
    EXPECT_EQ(decoded->image.argb[0], 0x00000000u);

    // A hotspot outside the picture is not a cursor.
    cursor[0] = std::byte{2};
    EXPECT_FALSE(decodeCursorImage(cursor));
}

TEST(Decoders, RefuseMalformedBytes) {
    const Bytes good = threeByTwo24(2);
    const Bytes icon = iconTwoByTwo();
    auto cut = [](const Bytes& bytes, std::size_t size) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    auto withField = [](Bytes bytes, std::size_t at, std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = std::byte(value >> (8 * i) & 0xFF);
        }
        return bytes;
    };
    const struct {
        const char* what;
        Bytes bytes;
        bool isIcon;
    } cases[] = {
        {"empty", {}, false},
        {"header cut short", cut(good, 39), false},
        {"last row cut short", cut(good, good.size() - 1), false},
        {"mask cut short", cut(icon, icon.size() - 1), true},
        {"header size past the end", withField(good, 0, 4096, 4), false},
        {"compressed", withField(good, 16, 1, 4), false},
        {"two planes", withField(good, 12, 2, 2), false},
        {"16 bits per pixel", withField(good, 14, 16, 2), false},
        {"no width", withField(good, 4, 0, 4), false},
        {"no height", withField(good, 8, 0, 4), false},
        {"huge width", withField(good, 4, 0x7FFFFFFF, 4), false},
        {"huge negative height", withField(good, 8, 0x80000000, 4), false},
        {"palette of 2^32 - 1 entries", withField(withField(good, 14, 8, 2), 32, 0xFFFFFFFF, 4),
         false},
        {"icon of odd stored height", withField(icon, 8, 3, 4), true},
        {"icon stored top-down", withField(icon, 8, static_cast<std::uint32_t>(-4), 4), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.isIcon) {
            EXPECT_FALSE(decodeIconImage(c.bytes));
        } else {
            EXPECT_FALSE(decodeBitmap(c.bytes));
        }
    }
}

TEST(ReadGroupDirectory, ReadsIconAndCursorEntries) {
    Bytes icons;
    putBytes(icons, {0, 0, 1, 0, 2, 0});
    putBytes(icons, {64, 0, 0, 0, 1, 0, 24, 0, 0x28, 0x32, 0, 0, 0x31, 0x75}); // 30001
    putBytes(icons, {0, 0, 16, 0, 1, 0, 4, 0, 0xE8, 0x02, 0, 0, 2, 0});        // 256 wide
    const auto iconGroup = readGroupDirectory(icons);
    ASSERT_TRUE(iconGroup);
    EXPECT_EQ(iconGroup->kind, kIconGroupKind);
    ASSERT_EQ(iconGroup->entries.size(), 2u);
    EXPECT_EQ(iconGroup->entries[0].width, 64);
    EXPECT_EQ(iconGroup->entries[0].bitCount, 24);
    EXPECT_EQ(iconGroup->entries[0].bytesInResource, 0x3228u);
    EXPECT_EQ(iconGroup->entries[0].imageId, 30001);
    EXPECT_EQ(iconGroup->entries[1].width, 256);
    EXPECT_EQ(iconGroup->entries[1].height, 256);
    EXPECT_EQ(iconGroup->entries[1].colourCount, 16);

    Bytes cursors;
    putBytes(cursors, {0, 0, 2, 0, 1, 0});
    putBytes(cursors, {32, 0, 64, 0, 0, 0, 0, 0, 0xEC, 0x02, 0, 0, 1, 0});
    const auto cursorGroup = readGroupDirectory(cursors);
    ASSERT_TRUE(cursorGroup);
    EXPECT_EQ(cursorGroup->kind, kCursorGroupKind);
    ASSERT_EQ(cursorGroup->entries.size(), 1u);
    EXPECT_EQ(cursorGroup->entries[0].width, 32);
    EXPECT_EQ(cursorGroup->entries[0].height, 64);
    EXPECT_EQ(cursorGroup->entries[0].imageId, 1);

    const struct {
        const char* what;
        Bytes bytes;
    } bad[] = {
        {"header cut short", Bytes(icons.begin(), icons.begin() + 5)},
        {"second entry cut short", Bytes(icons.begin(), icons.end() - 1)},
        {"reserved field set",
         [&] {
             Bytes b = icons;
             b[0] = std::byte{1};
             return b;
         }()},
        {"unknown kind",
         [&] {
             Bytes b = icons;
             b[2] = std::byte{3};
             return b;
         }()},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(readGroupDirectory(c.bytes));
    }
}

} // namespace
} // namespace brivana::resources
