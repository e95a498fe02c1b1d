// The pink flower of the icon and of the window's background, and the
// background itself.
#include "drawing.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace artwork {
namespace {

struct FlowerShape {
    QPointF centre;
    double petalLength; // from the centre to a petal's tip
    double petalWidth;
    double ringRadius;   // the pale yellow ring's outer edge
    double centreRadius; // the orange heart
    double leafLength;
    double outlineWidth;
};

const QColor kPetalLight(255, 168, 206);
const QColor kPetalDeep(240, 96, 158);
const QColor kPetalEdge(196, 52, 116);
const QColor kRing(255, 246, 166);
const QColor kHeart(252, 140, 30);
const QColor kLeaf(92, 176, 72);
const QColor kLeafEdge(40, 110, 40);

QPainterPath leafPath(QPointF base, double length, double angleDegrees) {
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    leaf.cubicTo(length * 0.3, -length * 0.32, length * 0.75, -length * 0.3, length, 0);
    leaf.cubicTo(length * 0.75, length * 0.3, length * 0.3, length * 0.32, 0, 0);
    QTransform place;
    place.translate(base.x(), base.y());
    place.rotate(angleDegrees);
    return place.map(leaf);
}

void drawFlower(QPainter& painter, const FlowerShape& shape) {
    const QPointF c = shape.centre;
    const double w = shape.outlineWidth;

    // Two leaves under the head, one to each side, on a short stem.
    const QPointF stemFoot = c + QPointF(0, shape.petalLength * 1.45);
    const QPointF leafBase = c + QPointF(0, shape.petalLength * 1.2);
    painter.strokePath(
        [&] {
            QPainterPath stem(c);
            stem.lineTo(stemFoot);
            return stem;
        }(),
        QPen(kLeafEdge, shape.petalWidth * 0.22, Qt::SolidLine, Qt::RoundCap));
    for (double angle : {205.0, -25.0}) {
        const QPainterPath leaf = leafPath(leafBase, shape.leafLength, angle);
        QLinearGradient shade(leaf.boundingRect().topLeft(), leaf.boundingRect().bottomRight());
        shade.setColorAt(0, kLeaf.lighter(118));
        shade.setColorAt(1, kLeaf.darker(112));
        fillOutlined(painter, leaf, shade, kLeafEdge, w);
        // The leaf's middle vein.
        painter.save();
        painter.translate(leafBase);
        painter.rotate(angle);
        painter.setPen(QPen(kLeafEdge, w * 0.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(shape.leafLength * 0.1, 0), QPointF(shape.leafLength * 0.85, 0));
        painter.restore();
    }

    // Twelve petals in two alternating pinks; the deeper ones first, so the
    // lighter ones lie over their edges.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = pass; i < 12; i += 2) {
            painter.save();
            painter.translate(c);
            painter.rotate(i * 30.0);
            QPainterPath petal;
            const double inner = shape.ringRadius * 0.6;
            const double length = shape.petalLength - inner;
            petal.addEllipse(QRectF(inner, -shape.petalWidth / 2, length, shape.petalWidth));
            QLinearGradient shade(QPointF(inner, 0), QPointF(shape.petalLength, 0));
            const QColor base = pass == 0 ? kPetalDeep : kPetalLight;
            shade.setColorAt(0, base.darker(112));
            shade.setColorAt(0.6, base);
            shade.setColorAt(1, base.lighter(108));
            fillOutlined(painter, petal, shade, kPetalEdge, w);
            painter.restore();
        }
    }

    QPainterPath ring;
    ring.addEllipse(c, shape.ringRadius, shape.ringRadius);
    fillOutlined(painter, ring, kRing, QColor(220, 180, 60), w);
    QPainterPath heart;
    heart.addEllipse(c, shape.centreRadius, shape.centreRadius);
    QRadialGradient glow(c - QPointF(shape.centreRadius, shape.centreRadius) * 0.3,
                         shape.centreRadius * 1.2);
    glow.setColorAt(0, kHeart.lighter(130));
    glow.setColorAt(1, kHeart.darker(110));
    fillOutlined(painter, heart, glow, QColor(190, 90, 20), w);
}

// Where the flower stands in the background: the window shows only the top
// left 268 × 326 pixels, so only the left petals and a sliver of the ring
// reach into it, from about 165 pixels down along its right edge.
const FlowerShape kBackgroundFlower{{326, 278}, 128, 52, 64, 40, 120, 1.6};

const QColor kLace(255, 246, 186);
constexpr double kBandBottom = 64;

void drawBand(QPainter& painter) {
    constexpr double laceTop = 46;
    constexpr double scallopRadius = 7;
    constexpr double scallopStep = 14;
    painter.fillRect(QRectF(0, 0, 640, laceTop + 1), kBandColour);

    // The lace: a pale yellow strip whose lower edge is a row of scallops,
    // pricked with white dots.
    QPainterPath lace;
    lace.setFillRule(Qt::WindingFill);
    lace.addRect(QRectF(0, laceTop, 640, kBandBottom - laceTop - scallopRadius));
    const double scallopY = kBandBottom - scallopRadius;
    for (double x = scallopStep / 2; x < 640 + scallopStep; x += scallopStep) {
        lace.addEllipse(QPointF(x, scallopY), scallopRadius, scallopRadius);
    }
    lace = lace.simplified();
    painter.fillPath(lace, kLace);
    painter.strokePath(lace, QPen(QColor(238, 200, 110), 0.8));
    // A thin line of thread along the top of the lace.
    painter.fillRect(QRectF(0, laceTop, 640, 1.2), QColor(246, 214, 130));

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (double x = scallopStep / 2; x < 640 + scallopStep; x += scallopStep) {
        // A larger dot in each scallop, a ring of small ones round it, and
        // one between each pair of scallops.
        painter.drawEllipse(QPointF(x, scallopY + 1.0), 2.0, 2.0);
        for (int i = 0; i < 5; ++i) {
            const double angle = std::numbers::pi * (0.1 + 0.2 * i);
            painter.drawEllipse(QPointF(x, scallopY + 1.0) +
                                    QPointF(std::cos(angle), std::sin(angle)) * 4.4,
                                0.85, 0.85);
        }
        painter.drawEllipse(QPointF(x + scallopStep / 2, laceTop + 5), 1.4, 1.4);
    }
    for (double x = 3.5; x < 640; x += 7) {
        painter.drawEllipse(QPointF(x, laceTop + 2.6), 0.9, 0.9);
    }
}

void drawDots(QPainter& painter) {
    const std::array<QColor, 5> pastels{QColor(170, 228, 160), QColor(255, 184, 208),
                                        QColor(255, 236, 140), QColor(206, 176, 240),
                                        QColor(168, 232, 246)};
    constexpr double step = 24;
    painter.setPen(Qt::NoPen);
    int row = 0;
    for (double y = kBandBottom + 12; y < 480 + step; y += step / 2, ++row) {
        const double offset = row % 2 == 0 ? step / 4 : step * 3 / 4;
        int column = 0;
        for (double x = offset; x < 640 + step; x += step, ++column) {
            painter.setBrush(pastels[static_cast<std::size_t>(column + row * 2) % pastels.size()]);
            painter.drawEllipse(QPointF(x, y), 3.2, 3.2);
        }
    }
}

// The icon's flower, on its 32 × 32 grid.
constexpr int kIconGrid = 32;
const FlowerShape kIconFlower{{16, 12}, 11.6, 5.4, 4.8, 2.9, 12.5, 0.7};

struct Extent {
    QPointF centre; // the middle of the drawn pixels' bounding box
    double radius;  // from there to the farthest drawn pixel's far corner
};

// Where the icon's flower lies on its grid, measured on a large drawing of
// it, so that the maskable icon can fit it to its safe zone exactly.
Extent iconFlowerExtent() {
    constexpr int scale = 16;
    constexpr int side = kIconGrid * scale;
    Canvas canvas(side, side, Qt::transparent);
    canvas.painter.scale(scale, scale);
    drawFlower(canvas.painter, kIconFlower);
    const QImage image = canvas.finish();
    QRect drawn;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    const QPointF centre = QRectF(drawn).center();
    double radius = 0;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        for (int x = drawn.left(); x <= drawn.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                const double dx = std::abs(x + 0.5 - centre.x()) + 0.5;
                const double dy = std::abs(y + 0.5 - centre.y()) + 0.5;
                radius = std::max(radius, std::hypot(dx, dy));
            }
        }
    }
    return {centre / scale, radius / scale};
}

} // namespace

QImage drawAppIcon(int size) {
    Canvas canvas(size, size, Qt::transparent);
    canvas.painter.scale(double(size) / kIconGrid, double(size) / kIconGrid);
    drawFlower(canvas.painter, kIconFlower);
    return canvas.finish().convertToFormat(QImage::Format_ARGB32);
}

QImage drawMaskableAppIcon(int size) {
    static const Extent flower = iconFlowerExtent();
    Canvas canvas(size, size, kBandColour);
    canvas.painter.translate(size / 2.0, size / 2.0);
    // A little inside the circle, so that the edges' soft pixels stay in it.
    const double scale = 0.97 * kMaskableSafeRadius * size / flower.radius;
    canvas.painter.scale(scale, scale);
    canvas.painter.translate(-flower.centre);
    drawFlower(canvas.painter, kIconFlower);
    return canvas.finish().convertToFormat(QImage::Format_RGB32);
}

QImage drawIconPicture() {
    // Drawn at 32 × 32, then every pixel doubled.
    constexpr int side = kIconGrid;
    Canvas canvas(side, side, Qt::transparent);
    drawFlower(canvas.painter, kIconFlower);
    QImage small = canvas.finish().convertToFormat(QImage::Format_ARGB32);
    // An icon pixel is either drawn or clear: edge pixels at least half
    // covered become opaque in their own colour.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb p = small.pixel(x, y);
            small.setPixel(x, y, qAlpha(p) >= 128 ? qRgba(qRed(p), qGreen(p), qBlue(p), 255) : 0);
        }
    }
    return pixelDouble(small, 2);
}

QImage drawBackgroundPicture() {
    Canvas canvas(640, 480, Qt::white);
    drawDots(canvas.painter);
    drawFlower(canvas.painter, kBackgroundFlower);
    drawBand(canvas.painter);
    return canvas.finish().convertToFormat(QImage::Format_RGB32);
}

} // namespace artwork
