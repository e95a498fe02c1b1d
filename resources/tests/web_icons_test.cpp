// The web app's icons as the browser reads them: the flower of the window
// icon on a clear ground at 192 pixels; at 512 pixels, maskable, the flower
// within the middle circle every mask keeps (a radius of 40 % of the side) on
// the light orange of the top band.
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace brivana::resources {
namespace {

QImage webIcon(const char* name) {
    return QImage(QStringLiteral(BRIVANA_WEB_ICON_FOLDER "/") + name)
        .convertToFormat(QImage::Format_ARGB32);
}

double share(const QImage& image, const std::function<bool(QColor)>& test) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return double(count) / (image.width() * image.height());
}

bool pink(QColor c) {
    return c.alpha() == 255 && c.red() > 200 && c.blue() > c.green() + 20;
}
bool green(QColor c) {
    return c.alpha() == 255 && c.green() > c.red() + 40 && c.green() > c.blue() + 40;
}
bool orange(QColor c) {
    return c.alpha() == 255 && c.red() > 220 && c.green() > 90 && c.green() < 170 && c.blue() < 80;
}
bool paleYellow(QColor c) {
    return c.alpha() == 255 && c.red() > 240 && c.green() > 230 && c.blue() > 120 && c.blue() < 200;
}

void expectTheFlower(const QImage& icon) {
    EXPECT_GT(share(icon, pink), 0.15) << "pink petals";
    EXPECT_GT(share(icon, green), 0.04) << "green leaves";
    EXPECT_GT(share(icon, orange), 0.005) << "an orange centre";
    EXPECT_GT(share(icon, paleYellow), 0.005) << "a pale-yellow ring";
}

TEST(WebIcons, AppIconIsTheFlowerOnAClearGroundAt192Pixels) {
    const QImage icon = webIcon("icon-192.png");
    ASSERT_EQ(icon.size(), QSize(192, 192));
    for (auto [x, y] : {std::pair{0, 0}, {191, 0}, {0, 191}, {191, 191}}) {
        EXPECT_EQ(icon.pixelColor(x, y).alpha(), 0) << x << ", " << y;
    }
    expectTheFlower(icon);
}

TEST(WebIcons, MaskableIconKeepsTheFlowerInsideTheSafeCircleOnTheBandsOrange) {
    const QImage icon = webIcon("icon-maskable-512.png");
    ASSERT_EQ(icon.size(), QSize(512, 512));
    const QColor ground(255, 189, 131);
    const double safeRadius = 0.4 * 512;
    double farthestFlower = 0;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            ASSERT_EQ(pixel.alpha(), 255) << "a maskable icon is opaque: " << x << ", " << y;
            // The distance of the pixel's farthest corner from the middle.
            const double dx = std::abs(x + 0.5 - 256) + 0.5;
            const double dy = std::abs(y + 0.5 - 256) + 0.5;
            if (pixel != ground) {
                farthestFlower = std::max(farthestFlower, std::hypot(dx, dy));
            }
        }
    }
    EXPECT_LE(farthestFlower, safeRadius) << "the flower leaves the safe circle";
    EXPECT_GT(farthestFlower, 0.9 * safeRadius) << "the flower is smaller than it need be";
    expectTheFlower(icon);
}

} // namespace
} // namespace brivana::resources
