/*
 * Turns raw little-endian bytes into pictures: DIB bitmaps, icon and cursor images as Image
 * values, and icon or cursor group directories as GroupDirectory values. decodeDib does the pixel
 * work for all three picture readers. It takes the header from readDibHeader and the layout
 * offsets from paletteSize and dibStride, and it reads each pixel through rowPixel and, for icons
 * and cursors, maskBitSet. The readers return nullopt when the bytes are shorter than the header's
 * sizes and counts ask for, or when a field is out of range.
 */
#include "resources/formats.h"

namespace brivana::resources {
namespace {

// The byte at `at` is the low half, so bytes 0x34 0x12 give 0x1234; the caller must keep at + 1
// inside the span.
std::uint16_t readU16(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                      std::to_integer<unsigned>(bytes[at + 1]) << 8);
}

// Two 16-bit reads, low word first.
std::uint32_t readU32(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(readU16(bytes, at)) |
           static_cast<std::uint32_t>(readU16(bytes, at + 2)) << 16;
}

// Reinterprets the unsigned bits, so 0xFFFFFFFF becomes -1; a negative height, meaning top-down
// rows, depends on this.
std::int32_t readI32(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<std::int32_t>(readU32(bytes, at));
}

unsigned byteAt(std::span<const std::byte> bytes, std::size_t at) {
    return std::to_integer<unsigned>(bytes[at]);
}

// Larger pictures than this are not ours; the limit keeps a corrupt header
// from asking for gigabytes.
constexpr std::int32_t kMaxSide = 4096;

// The palette index or colour of pixel x in a stored row.
std::uint32_t rowPixel(std::span<const std::byte> row, int x, int bitCount,
                       std::span<const std::uint32_t> palette) {
    switch (bitCount) {
    // Stored as blue, green, red; the 32-bit case ignores the fourth byte, and both force the
    // alpha to opaque.
    case 24: {
        const std::size_t at = static_cast<std::size_t>(x) * 3;
        return 0xFF000000u | byteAt(row, at + 2) << 16 | byteAt(row, at + 1) << 8 | byteAt(row, at);
    }
    case 32: {
        const std::size_t at = static_cast<std::size_t>(x) * 4;
        return 0xFF000000u | byteAt(row, at + 2) << 16 | byteAt(row, at + 1) << 8 | byteAt(row, at);
    }
    // Packed indices with the leftmost pixel in the high bits: at 4 bits, x = 3 gives perByte 2,
    // byte 1 and shift 0, the low nibble. An index past the palette gives opaque black.
    default: {
        const int perByte = 8 / bitCount;
        const unsigned byte = byteAt(row, static_cast<std::size_t>(x / perByte));
        const int shift = 8 - bitCount * (x % perByte + 1);
        const unsigned index = byte >> shift & ((1u << bitCount) - 1);
        return index < palette.size() ? palette[index] : 0xFF000000u;
    }
    }
}

bool maskBitSet(std::span<const std::byte> maskRow, int x) {
    // Mask bits run from the high bit: x = 9 reads byte 1, bit 6.
    return (byteAt(maskRow, static_cast<std::size_t>(x / 8)) >> (7 - x % 8) & 1u) != 0;
}

bool supportedBitCount(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

// Decodes a DIB whose stored height is `storedRows`, of which the first
// `imageRows` (counting from the top) form the colour image. With `masked`,
// the 1-bit AND mask follows the colour image and its set bits make pixels
// transparent.
std::optional<Image> decodeDib(std::span<const std::byte> bytes, bool masked) {
    const auto header = readDibHeader(bytes);
    // Width must be positive, while height may be negative for top-down rows; bounding both by
    // kMaxSide keeps the offset sums below small multiples of 4096 × 4096.
    if (!header || header->planes != 1 || header->compression != kUncompressed ||
        !supportedBitCount(header->bitCount) || header->width <= 0 || header->width > kMaxSide ||
        header->height == 0 || header->height > kMaxSide || header->height < -kMaxSide) {
        return std::nullopt;
    }
    const bool bottomUp = header->height > 0;
    const int storedRows = bottomUp ? header->height : -header->height;
    // In icon and cursor DIBs the height counts the colour rows and the mask rows together, so it
    // must be even and bottom-up: a stored height of 64 yields 32 rows.
    if (masked && (!bottomUp || storedRows % 2 != 0)) {
        return std::nullopt;
    }
    const int rows = masked ? storedRows / 2 : storedRows;
    const int width = header->width;

    const std::uint32_t paletteEntries = paletteSize(*header);
    // The palette is read even at 24 or 32 bits if coloursUsed is nonzero; only its size is
    // limited.
    if (paletteEntries > 256) {
        return std::nullopt;
    }
    // The palette starts after the declared header size, so any fields beyond the ones read are
    // skipped.
    const std::size_t paletteAt = header->headerSize;
    const std::size_t pixelsAt = paletteAt + std::size_t{paletteEntries} * 4;
    const std::size_t stride = dibStride(width, header->bitCount);
    const std::size_t maskStride = dibStride(width, 1);
    // Example: width 32 at 4 bits gives a stride of 16 and a mask stride of 4; with 32 rows the
    // mask starts 512 bytes after the pixels and ends 128 bytes later.
    const std::size_t maskAt = pixelsAt + stride * static_cast<std::size_t>(rows);
    const std::size_t end = maskAt + (masked ? maskStride * static_cast<std::size_t>(rows) : 0);
    if (bytes.size() < end) {
        return std::nullopt;
    }

    std::vector<std::uint32_t> palette(paletteEntries);
    for (std::uint32_t i = 0; i < paletteEntries; ++i) {
        const std::size_t at = paletteAt + std::size_t{i} * 4;
        palette[i] = 0xFF000000u | byteAt(bytes, at + 2) << 16 | byteAt(bytes, at + 1) << 8 |
                     byteAt(bytes, at);
    }

    Image image;
    image.width = width;
    image.height = rows;
    image.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        // In a bottom-up DIB the first stored row is the picture's bottom, so y = 0 reads stored
        // row rows - 1; the mask rows use the same order.
        const auto storedRow = static_cast<std::size_t>(bottomUp ? rows - 1 - y : y);
        const auto colourRow = bytes.subspan(pixelsAt + storedRow * stride, stride);
        const auto maskRow = bytes.subspan(maskAt + storedRow * maskStride, maskStride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = rowPixel(colourRow, x, header->bitCount, palette);
            if (masked && maskBitSet(maskRow, x)) {
                // A set mask bit. With a black colour the screen shows through;
                // any other colour would invert the screen, which a picture
                // with straight alpha cannot say, so it is shown as clear too.
                pixel = 0;
            }
            image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)] = pixel;
        }
    }
    return image;
}

} // namespace

std::optional<DibHeader> readDibHeader(std::span<const std::byte> bytes) {
    if (bytes.size() < kDibHeaderSize) {
        return std::nullopt;
    }
    DibHeader header;
    header.headerSize = readU32(bytes, 0);
    // A header size below the fixed fields, or beyond the data, is rejected before any field is
    // read.
    if (header.headerSize < kDibHeaderSize || header.headerSize > bytes.size()) {
        return std::nullopt;
    }
    header.width = readI32(bytes, 4);
    header.height = readI32(bytes, 8);
    header.planes = readU16(bytes, 12);
    header.bitCount = readU16(bytes, 14);
    header.compression = readU32(bytes, 16);
    header.imageSize = readU32(bytes, 20);
    header.xPixelsPerMeter = readI32(bytes, 24);
    header.yPixelsPerMeter = readI32(bytes, 28);
    header.coloursUsed = readU32(bytes, 32);
    header.coloursImportant = readU32(bytes, 36);
    return header;
}

std::uint32_t paletteSize(const DibHeader& header) {
    // coloursUsed wins when set; otherwise 4 bits gives 16 entries and 24 or 32 bits gives none.
    if (header.coloursUsed != 0) {
        return header.coloursUsed;
    }
    return header.bitCount <= 8 ? 1u << header.bitCount : 0u;
}

std::size_t dibStride(std::int32_t width, int bitCount) {
    // Rows are padded to whole 32-bit words: width 268 at 24 bits is 6432 bits, 201 words, so 804
    // bytes.
    const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount);
    return (bits + 31) / 32 * 4;
}

std::optional<Image> decodeBitmap(std::span<const std::byte> dib) {
    return decodeDib(dib, false);
}

std::optional<Image> decodeIconImage(std::span<const std::byte> icon) {
    return decodeDib(icon, true);
}

std::optional<CursorImage> decodeCursorImage(std::span<const std::byte> cursor) {
    if (cursor.size() < 4) {
        return std::nullopt;
    }
    // The first four bytes hold the hotspot, x then y, and the DIB follows them.
    auto image = decodeDib(cursor.subspan(4), true);
    if (!image) {
        return std::nullopt;
    }
    const int hotspotX = readU16(cursor, 0);
    const int hotspotY = readU16(cursor, 2);
    // The hotspot must fall inside the decoded image, whose height is half the stored height.
    if (hotspotX >= image->width || hotspotY >= image->height) {
        return std::nullopt;
    }
    return CursorImage{std::move(*image), hotspotX, hotspotY};
}

std::optional<GroupDirectory> readGroupDirectory(std::span<const std::byte> bytes) {
    // The first word must be zero, and the kind word chooses between icon and cursor entries.
    if (bytes.size() < kGroupHeaderSize || readU16(bytes, 0) != 0) {
        return std::nullopt;
    }
    GroupDirectory directory;
    directory.kind = readU16(bytes, 2);
    const std::size_t count = readU16(bytes, 4);
    // The whole entry table must fit in the data before the loop reads it.
    if ((directory.kind != kIconGroupKind && directory.kind != kCursorGroupKind) ||
        bytes.size() < kGroupHeaderSize + count * kGroupEntrySize) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kGroupHeaderSize + i * kGroupEntrySize;
        GroupEntry entry;
        if (directory.kind == kIconGroupKind) {
            // Icon entries keep width, height and colour count in single
            // bytes, where 0 stands for 256.
            entry.width =
                static_cast<std::uint16_t>(byteAt(bytes, at) == 0 ? 256 : byteAt(bytes, at));
            entry.height = static_cast<std::uint16_t>(
                byteAt(bytes, at + 1) == 0 ? 256 : byteAt(bytes, at + 1));
            entry.colourCount = static_cast<std::uint16_t>(byteAt(bytes, at + 2));
        } else {
            // Cursor entries hold width and height as 16-bit words and have no colour count, so
            // colourCount is not set on this path.
            entry.width = readU16(bytes, at);
            entry.height = readU16(bytes, at + 2);
        }
        entry.planes = readU16(bytes, at + 4);
        entry.bitCount = readU16(bytes, at + 6);
        entry.bytesInResource = readU32(bytes, at + 8);
        entry.imageId = readU16(bytes, at + 12);
        directory.entries.push_back(entry);
    }
    return directory;
}

} // namespace brivana::resources
