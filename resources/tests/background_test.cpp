// The window's background picture, decoded as the window decodes it: what
// the window's visible top-left corner shows of it, in numbers; and the copy
// of that corner the Windows program carries ready to draw, against the JPEG.
#include "resources/formats.h"
#include "resources/resources.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace brivana::resources {
namespace {

// The part of the picture the window's client area shows.
constexpr int kVisibleWidth = 268;
constexpr int kVisibleHeight = 326;

class Background : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto bytes = backgroundJpeg();
        image = new QImage(QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                            static_cast<int>(bytes.size()), "JPEG"));
    }
    static void TearDownTestSuite() {
        delete image;
        image = nullptr;
    }
    static QImage* image;

    static double share(QRect area, const std::function<bool(QColor)>& test) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                count += test(image->pixelColor(x, y)) ? 1 : 0;
            }
        }
        return static_cast<double>(count) / (area.width() * area.height());
    }
};

QImage* Background::image = nullptr;

bool petalPink(QColor c) {
    return c.red() > 200 && c.green() < 190 && c.blue() > 110;
}
bool ringYellow(QColor c) {
    return c.red() > 240 && c.green() > 225 && c.blue() > 120 && c.blue() < 200;
}

TEST_F(Background, DecodesAt640By480) {
    ASSERT_FALSE(image->isNull());
    EXPECT_EQ(image->width(), 640);
    EXPECT_EQ(image->height(), 480);
}

TEST_F(Background, TopBandIsLightOrange) {
    ASSERT_FALSE(image->isNull());
    for (int y = 0; y < 40; y += 3) {
        for (int x = 0; x < 640; x += 5) {
            const QColor c = image->pixelColor(x, y);
            ASSERT_LE(
                std::abs(c.red() - 255) + std::abs(c.green() - 189) + std::abs(c.blue() - 131), 8)
                << x << ", " << y;
        }
    }
}

TEST_F(Background, BandEndsInAPaleYellowLaceDottedWithWhite) {
    ASSERT_FALSE(image->isNull());
    const QRect lace(0, 46, 640, 14);
    EXPECT_GT(share(lace, ringYellow), 0.4);
    // The white dots: far bluer than the lace's yellow around them.
    EXPECT_GT(share(lace, [](QColor c) { return c.green() > 247 && c.blue() > 205; }), 0.03);
    // Below the lace the field starts: white, not orange.
    EXPECT_GT(share(QRect(0, 66, 640, 4), [](QColor c) { return c.lightness() > 245; }), 0.9);
}

TEST_F(Background, FieldIsWhiteWithDotsOfFivePastels) {
    ASSERT_FALSE(image->isNull());
    const QRect field(0, 70, 200, 90);
    EXPECT_GT(share(field, [](QColor c) { return c.lightness() > 245; }), 0.7);
    const struct {
        const char* name;
        int hue;
    } pastels[] = {{"green", 110}, {"pink", 340}, {"yellow", 50}, {"purple", 270}, {"cyan", 190}};
    for (const auto& pastel : pastels) {
        EXPECT_GT(share(field,
                        [&](QColor c) {
                            const int distance = std::abs(c.hslHue() - pastel.hue);
                            return c.hslSaturation() > 100 && c.lightness() < 235 &&
                                   std::min(distance, 360 - distance) < 20;
                        }),
                  0.005)
            << pastel.name;
    }
}

TEST_F(Background, WindowCornerShowsOnlyTheFlowersLeftPetalsAndASliverOfRing) {
    ASSERT_FALSE(image->isNull());
    const int rightEdge = kVisibleWidth - 1;
    // The first petal along the corner's right edge: a run of pink, which
    // the small dots of the field never make.
    int firstPetal = -1;
    for (int y = 64, run = 0; y < kVisibleHeight && firstPetal < 0; ++y) {
        run = petalPink(image->pixelColor(rightEdge, y)) ? run + 1 : 0;
        if (run == 8) {
            firstPetal = y - 7;
        }
    }
    EXPECT_GE(firstPetal, 150);
    EXPECT_LE(firstPetal, 180);
    EXPECT_LT(share(QRect(0, 64, kVisibleWidth, 80), petalPink), 0.02) << "no flower up there";
    EXPECT_GT(share(QRect(210, 170, 58, 120), petalPink), 0.4) << "petals in the corner";
    // A sliver of the ring at the right edge, and no orange centre inside
    // the corner.
    EXPECT_GT(share(QRect(258, 240, 10, 56), ringYellow), 0.1);
    const auto orange = [](QColor c) {
        return c.red() > 220 && c.green() > 90 && c.green() < 180 && c.blue() < 90;
    };
    EXPECT_EQ(share(QRect(0, 0, kVisibleWidth, kVisibleHeight), orange), 0.0);
    EXPECT_GT(share(QRect(306, 258, 40, 40), orange), 0.5) << "the flower's heart";
}

// The Windows program's copy of the corner (resources/data, written by the
// artwork generator from the JPEG) is the JPEG's top-left 268 x 326 pixels,
// as a JPEG decoder gives them: a stale copy, a wrong crop, rows upside down
// or red and blue swapped all show here.
TEST_F(Background, WindowsProgramCarriesTheCornerAsTheJpegDecodes) {
    ASSERT_FALSE(image->isNull());
    std::ifstream file(BRIVANA_VISIBLE_BACKGROUND_FILE, std::ios::binary);
    ASSERT_TRUE(file) << BRIVANA_VISIBLE_BACKGROUND_FILE;
    const std::vector<char> stored{std::istreambuf_iterator<char>(file), {}};
    const auto carried = decodeBitmap(std::as_bytes(std::span(stored)));
    ASSERT_TRUE(carried.has_value()) << "not an uncompressed DIB";
    ASSERT_EQ(carried->width, kVisibleWidth);
    ASSERT_EQ(carried->height, kVisibleHeight);
    // Decoders may round a sample differently by a step or two.
    constexpr int kRounding = 2;
    int largest = 0;
    long total = 0;
    for (int y = 0; y < kVisibleHeight; ++y) {
        for (int x = 0; x < kVisibleWidth; ++x) {
            const QColor expected = image->pixelColor(x, y);
            const std::uint32_t pixel =
                carried->argb[static_cast<std::size_t>(y) * kVisibleWidth + x];
            for (const int difference :
                 {std::abs(static_cast<int>(pixel >> 16 & 0xFF) - expected.red()),
                  std::abs(static_cast<int>(pixel >> 8 & 0xFF) - expected.green()),
                  std::abs(static_cast<int>(pixel & 0xFF) - expected.blue())}) {
                largest = std::max(largest, difference);
                total += difference;
            }
        }
    }
    EXPECT_LE(largest, kRounding);
    EXPECT_LT(static_cast<double>(total) / (kVisibleWidth * kVisibleHeight * 3), 0.5);
}

} // namespace
} // namespace brivana::resources
