/*
 * Gives the pictures a supersampled canvas and shared pixel filters and path builders. Callers
 * draw through Canvas::painter in real-size units, then call finish() once to average the
 * oversized image down. drawLettering reuses boxBlur on a layer of its own to make the shadow,
 * while fillOutlined and the path builders only build or paint paths on the painter they are
 * given.
 */
#include "drawing.h"

#include <QFontDatabase>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace artwork {

// The image member is built before the body runs, so it can take the ground colour before the
// painter attaches. Scaling by kSupersample (4) makes a 1 × 1 rectangle cover 4 × 4 image pixels.
Canvas::Canvas(int width, int height, QColor ground)
    : image(width * kSupersample, height * kSupersample, QImage::Format_ARGB32_Premultiplied) {
    image.fill(ground);
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kSupersample, kSupersample);
}

// The painter ends first, so the image is complete before it is averaged.
QImage Canvas::finish() {
    painter.end();
    return boxDownscale(image, kSupersample);
}

// Each output pixel is the rounded mean of one block: with factor 4 the area is 16, so a channel
// sum of 24 gives (24 + 8) / 16 = 2. Sizes divide with truncation, so a 10-pixel-wide source at
// factor 4 gives 2 columns, and its last 2 columns are never read.
QImage boxDownscale(const QImage& image, int factor) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage result(source.width() / factor, source.height() / factor,
                  QImage::Format_ARGB32_Premultiplied);
    const int area = factor * factor;
    for (int y = 0; y < result.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                const auto* in =
                    reinterpret_cast<const QRgb*>(source.constScanLine(y * factor + dy));
                for (int dx = 0; dx < factor; ++dx) {
                    const QRgb p = in[x * factor + dx];
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    sum[3] += qAlpha(p);
                }
            }
            out[x] = qRgba((sum[0] + area / 2) / area, (sum[1] + area / 2) / area,
                           (sum[2] + area / 2) / area, (sum[3] + area / 2) / area);
        }
    }
    return result;
}

// Each pass keeps a running sum over a window of span pixels along every row or column. Reads past
// either end are clamped to the edge pixel. Averaging premultiplied channels keeps each colour at
// or below its alpha.
QImage boxBlur(const QImage& image, int radius) {
    QImage current = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = current.width();
    const int h = current.height();
    const int span = 2 * radius + 1;
    auto pass = [&](bool horizontal) {
        QImage next(current.size(), QImage::Format_ARGB32_Premultiplied);
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int line = 0; line < lines; ++line) {
            auto pixel = [&](const QImage& img, int i) -> QRgb {
                i = std::clamp(i, 0, length - 1);
                return horizontal ? reinterpret_cast<const QRgb*>(img.constScanLine(line))[i]
                                  : reinterpret_cast<const QRgb*>(img.constScanLine(i))[line];
            };
            // The first window spans -radius to radius: with radius 3 that is 7 samples, four of
            // them the clamped first pixel.
            int sum[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const QRgb p = pixel(current, i);
                sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
            }
            for (int i = 0; i < length; ++i) {
                const QRgb value =
                    qRgba(sum[0] / span, sum[1] / span, sum[2] / span, sum[3] / span);
                if (horizontal) {
                    reinterpret_cast<QRgb*>(next.scanLine(line))[i] = value;
                } else {
                    reinterpret_cast<QRgb*>(next.scanLine(i))[line] = value;
                }
                // After output i is written, the window slides: the sample at i - radius leaves
                // and i + radius + 1 enters, so the cost per pixel does not depend on the radius.
                const QRgb gone = pixel(current, i - radius);
                const QRgb come = pixel(current, i + radius + 1);
                sum[0] += qRed(come) - qRed(gone);
                sum[1] += qGreen(come) - qGreen(gone);
                sum[2] += qBlue(come) - qBlue(gone);
                sum[3] += qAlpha(come) - qAlpha(gone);
            }
        }
        current = next;
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    return current;
}

// Integer division maps each block back to one source pixel: with factor 2, result pixels 4 and 5
// both copy source pixel 2.
QImage pixelDouble(const QImage& image, int factor) {
    QImage result(image.width() * factor, image.height() * factor, image.format());
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            result.setPixel(x, y, image.pixel(x / factor, y / factor));
        }
    }
    return result;
}

// Ten vertices alternate between the outer and inner radius, 36 degrees apart. The first, at -90
// degrees, lies straight above the centre because y grows downwards.
QPainterPath starPath(QPointF centre, double outerRadius) {
    QPainterPath path;
    const double innerRadius = outerRadius * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outerRadius : innerRadius;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath limbPath(QPointF from, QPointF to, double thickness) {
    QPainterPath line(from);
    line.lineTo(to);
    QPainterPathStroker stroker;
    stroker.setWidth(thickness);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // simplified() merges the stroker's overlapping pieces into one non-overlapping outline.
    return stroker.createStroke(line).simplified();
}

QFont letteringFont(double pixelSize) {
    // The font file is registered on the first call only. If this initialiser throws, the static
    // stays uninitialised and the next call tries again.
    static const QString family = [] {
        const QString file = QStringLiteral(LETTERING_FONT_FILE);
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            throw std::runtime_error("cannot load the lettering font " + file.toStdString());
        }
        return families.front();
    }();
    QFont font(family);
    font.setPixelSize(1); // replaced below; setPixelSize takes whole pixels only
    // Converted at 96 dpi, so 24 pixels become 18 points.
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

void drawLettering(QPainter& painter, const Lettering& lettering, const QPainterPath& glyphs) {
    const QRectF box = glyphs.boundingRect();

    // The soft shadow: the glyphs in the shadow colour on a layer of their
    // own, blurred, then laid under the lettering a little down and right.
    const QTransform toDevice = painter.transform();
    // The layer is device-sized and painted with the painter's full transform. Once blurred, it is
    // drawn at the device origin with the transform reset, so it lands under the glyphs.
    QImage layer(painter.device()->width(), painter.device()->height(),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter shadowPainter(&layer);
        shadowPainter.setRenderHint(QPainter::Antialiasing);
        shadowPainter.setTransform(toDevice);
        shadowPainter.translate(1.6, 1.8);
        QPainterPathStroker widen;
        widen.setWidth(1.4);
        widen.setJoinStyle(Qt::RoundJoin);
        // Uniting the glyphs with a 1.4-wide stroke of themselves grows each glyph by 0.7 on every
        // side.
        shadowPainter.fillPath(glyphs.united(widen.createStroke(glyphs)), lettering.shadow);
    }
    // With kSupersample at 4 the radius is 3 device pixels.
    layer = boxBlur(layer, kSupersample / 2 + 1);
    painter.save();
    painter.resetTransform();
    painter.drawImage(0, 0, layer);
    painter.restore();

    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, lettering.fillTop);
    fill.setColorAt(1.0, lettering.fillBottom);
    // The outline is drawn twice as wide under the fill, so that it lies
    // outside the glyphs and does not thin their strokes.
    painter.strokePath(glyphs,
                       QPen(lettering.outline, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(glyphs, fill);
}

void fillOutlined(QPainter& painter, const QPainterPath& path, const QBrush& fill, QColor outline,
                  double outlineWidth) {
    // The pen is centred on the path and drawn after the fill, so half its width lies outside the
    // shape.
    painter.fillPath(path, fill);
    painter.strokePath(path,
                       QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

} // namespace artwork
