// Writers for the stored resource formats: a device-independent bitmap, a
// cursor image with its hotspot, an icon image, the group directories, and
// the JPEG of the window's background.
#pragma once

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace artwork {

// An RT_BITMAP: 24 bits per pixel, uncompressed, bottom-up, 96 dpi, no
// colour table.
QByteArray encodeBitmap24(const QImage& image);

// The standard 16-colour palette in its usual order.
inline constexpr std::array<QRgb, 16> kPalette16{
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

// A 4-bit picture: a palette index per pixel, or -1 for transparent.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<int> indices; // rows top to bottom
};

// An RT_CURSOR: hotspot, then a 4-bit colour image with the standard palette
// and its AND mask. Transparent pixels are black under a set mask bit, so no
// pixel inverts the screen.
QByteArray encodeCursor4(const IndexedPicture& picture, int hotspotX, int hotspotY);

// An RT_ICON: a 24-bit colour image and its AND mask. The image's alpha must
// be 0 or 255.
QByteArray encodeIcon24(const QImage& image);

struct GroupEntry {
    int width = 0;
    int height = 0;
    int planes = 0;
    int bitCount = 0;
    std::uint32_t bytesInResource = 0;
    std::uint16_t imageId = 0;
};

QByteArray encodeIconGroup(const GroupEntry& entry);
QByteArray encodeCursorGroup(const GroupEntry& entry);

// A baseline JPEG, 8 bits per sample, 3 components, 96 dpi.
QByteArray encodeJpeg(const QImage& image, int quality);

// The image in at most `colours` colours (256 at most), alpha included: its
// own when it has no more, else chosen by median cut, each pixel in the
// nearest one.
QImage toPalette(const QImage& image, int colours);

// A PNG, compressed as strongly as the writer can; an indexed image is
// written with its palette.
QByteArray encodePng(const QImage& image);

} // namespace artwork
