// The window's own JPEG decoding: the visible part of the background exactly
// as a full decode gives it, colour channels in their places, and nothing at
// all for a stream that is not a picture.
#include "resources/resources.h"
#include "window/qt/jpeg_picture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace {

using brivana::window::qt::decodeJpegTopLeft;

std::span<const std::byte> background() {
    return brivana::resources::backgroundJpeg();
}

QImage fullDecode() {
    const auto bytes = background();
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()), "JPEG")
        .convertToFormat(QImage::Format_RGB32);
}

TEST(JpegTopLeft, TheWindowsPartIsExactlyThatOfAFullDecode) {
    const QImage full = fullDecode();
    ASSERT_EQ(full.size(), QSize(640, 480));
    const struct {
        QSize visible;
        QSize expected;
    } cases[] = {
        {{268, 326}, {268, 326}}, // the client area at 96 dpi
        {{536, 652}, {536, 480}}, // at 192 dpi: taller than the picture
        {{700, 500}, {640, 480}}, // larger both ways: the whole picture
        {{1, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        const QImage part = decodeJpegTopLeft(background(), c.visible);
        ASSERT_EQ(part.size(), c.expected) << c.visible.width() << "x" << c.visible.height();
        const QImage same = part.convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        for (int y = 0; y < same.height(); ++y) {
            for (int x = 0; x < same.width(); ++x) {
                differing += same.pixel(x, y) != full.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.visible.width() << "x" << c.visible.height();
    }
}

TEST(JpegTopLeft, RedGreenAndBlueLandInTheirOwnChannels) {
    // The light-orange band across the picture's top: (255, 189, 131).
    const QImage part = decodeJpegTopLeft(background(), {268, 326});
    ASSERT_FALSE(part.isNull());
    const QColor band = part.pixelColor(130, 8);
    EXPECT_NEAR(band.red(), 255, 8);
    EXPECT_NEAR(band.green(), 189, 8);
    EXPECT_NEAR(band.blue(), 131, 8);
}

struct BrokenStream {
    std::string name;
    std::vector<std::byte> bytes;
};

std::vector<std::byte> firstBytes(std::size_t count) {
    const auto bytes = background();
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

TEST(JpegTopLeft, AStreamThatIsNoPictureGivesAnEmptyImage) {
    std::vector<std::byte> text;
    for (const char letter : std::string("Brivana, non una foto")) {
        text.push_back(static_cast<std::byte>(letter));
    }
    std::vector<std::byte> wrongMarker = firstBytes(background().size());
    wrongMarker[1] = std::byte{0xD9}; // end of image where the start should be
    const BrokenStream cases[] = {
        {"no bytes", {}},
        {"text", text},
        {"start-of-image marker only", firstBytes(2)},
        {"cut inside the header", firstBytes(120)},
        {"wrong first marker", wrongMarker},
    };
    for (const BrokenStream& c : cases) {
        EXPECT_TRUE(decodeJpegTopLeft(c.bytes, {268, 326}).isNull()) << c.name;
    }
}

} // namespace
