// Drawing helpers shared by the pictures, and the pictures themselves.
#pragma once

#include "encoders.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QString>

namespace artwork {

// Pictures are drawn this many times larger than their real size and then
// averaged down, which gives smooth edges at the real size.
inline constexpr int kSupersample = 4;

// A transparent canvas kSupersample times the size, with a painter already
// scaled so that drawing happens in real-size pixel units.
struct Canvas {
    Canvas(int width, int height, QColor ground);
    QImage image;
    QPainter painter;
    // Ends painting and returns the picture at its real size.
    QImage finish();
};

// Averages each factor × factor block into one pixel (with premultiplied
// colours, so clear pixels do not darken the edges).
QImage boxDownscale(const QImage& image, int factor);

// Blurs an image's pixels with three passes of a box of the given radius.
QImage boxBlur(const QImage& image, int radius);

// Every pixel repeated factor × factor times.
QImage pixelDouble(const QImage& image, int factor);

// A five-pointed star, point up.
QPainterPath starPath(QPointF centre, double outerRadius);

// A capsule: a thick line with round ends, as an outline.
QPainterPath limbPath(QPointF from, QPointF to, double thickness);

// The serif face used for the lettering, loaded from its file so that the
// output does not depend on the fonts a machine has configured.
QFont letteringFont(double pixelSize);

// Lettering with a dark outline and a soft drop shadow.
struct Lettering {
    QString text;
    QColor fillTop;
    QColor fillBottom;
    QColor outline;
    QColor shadow;
};
void drawLettering(QPainter& painter, const Lettering& lettering, const QPainterPath& glyphs);

// Fills a path and strokes its outline, with round joins.
void fillOutlined(QPainter& painter, const QPainterPath& path, const QBrush& fill, QColor outline,
                  double outlineWidth);

// The pictures, at their real sizes.
QImage drawMalePicture();
QImage drawFemalePicture();
QImage drawIconPicture();       // 64 × 64, every pixel doubled from 32 × 32; alpha 0 or 255
QImage drawBackgroundPicture(); // 640 × 480
IndexedPicture handCursorPicture();

// The web app's icons, from the window icon's design: the flower alone on a
// clear ground, drawn smoothly at any size; and the maskable icon, whose
// flower stays inside the middle circle (a radius of 40 % of the side) that
// every mask shape keeps, on the top band's light orange.
QImage drawAppIcon(int size);
QImage drawMaskableAppIcon(int size);
inline constexpr double kMaskableSafeRadius = 0.4;

// The light orange of the background's top band.
inline const QColor kBandColour(255, 189, 131);
inline constexpr int kHandHotspotX = 12;
inline constexpr int kHandHotspotY = 1;

} // namespace artwork
