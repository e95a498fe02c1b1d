// The two result pictures, 160 × 120: the word, the toy blocks spelling BABY
// with a rolled-up cloth at their foot, a large shaded disc with a seated
// baby facing the blocks, and small stars along two edges.
#include "drawing.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace artwork {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

const QColor kOutline(20, 20, 28);

// The blocks, top to bottom: letter and the colour of letter and frame.
struct BlockFace {
    QChar letter;
    QColor colour;
};
const std::array<BlockFace, 4> kBlocks{{
    {QChar('B'), QColor(222, 32, 38)},
    {QChar('A'), QColor(128, 48, 176)},
    {QChar('B'), QColor(238, 188, 0)},
    {QChar('Y'), QColor(30, 86, 214)},
}};

constexpr double kBlockSide = 17.0;
constexpr double kBlockDepth = 4.0;

// One wooden block: the front face at (left, top), its top and right faces
// receding up and to the right.
void drawBlock(QPainter& painter, QPointF topLeft, const BlockFace& face) {
    const double s = kBlockSide;
    const double d = kBlockDepth;
    const QColor edge(128, 84, 44);
    const QPointF tl = topLeft;
    const QPointF tr = tl + QPointF(s, 0);
    const QPointF br = tl + QPointF(s, s);
    const QPointF back(d, -d);

    QPainterPath top;
    top.moveTo(tl);
    top.lineTo(tl + back);
    top.lineTo(tr + back);
    top.lineTo(tr);
    top.closeSubpath();
    QPainterPath side;
    side.moveTo(tr);
    side.lineTo(tr + back);
    side.lineTo(br + back);
    side.lineTo(br);
    side.closeSubpath();
    QPainterPath front;
    front.addRect(QRectF(tl, br));

    const QPen edgePen(edge, 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(edgePen);
    painter.setBrush(QColor(250, 222, 172));
    painter.drawPath(top);
    painter.setBrush(QColor(204, 154, 96));
    painter.drawPath(side);
    QLinearGradient wood(tl, br);
    wood.setColorAt(0, QColor(246, 210, 150));
    wood.setColorAt(1, QColor(228, 184, 122));
    painter.setBrush(wood);
    painter.drawPath(front);

    // The coloured frame set into the face, and the letter inside it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(face.colour, 1.3));
    painter.drawRoundedRect(QRectF(tl + QPointF(2.2, 2.2), br - QPointF(2.2, 2.2)), 1.2, 1.2);

    QPainterPath letter;
    const QFont font = letteringFont(12.5);
    letter.addText(0, 0, font, QString(face.letter));
    const QRectF box = letter.boundingRect();
    const QPointF centre = (tl + br) / 2;
    letter.translate(centre - box.center());
    painter.fillPath(letter, face.colour);
    painter.strokePath(letter, QPen(face.colour.darker(150), 0.35));
}

// The stack of four blocks, each a little to the side of the one below.
// `firstLeft` is the top block's left edge; the stagger alternates.
void drawBlockStack(QPainter& painter, double firstLeft, double firstTop, double stagger) {
    // Bottom block first, so that each upper block sits on the one below.
    for (int i = static_cast<int>(kBlocks.size()) - 1; i >= 0; --i) {
        const double left = firstLeft + (i % 2 == 0 ? 0.0 : stagger);
        drawBlock(painter, QPointF(left, firstTop + i * kBlockSide), kBlocks[i]);
    }
}

// A grey cloth rolled up into a cylinder lying on its side, its spiral end
// towards `spiralRight` and a ribbon of coloured stripes wound round that end.
void drawRolledCloth(QPainter& painter, QRectF body, bool spiralRight) {
    const double r = body.height() / 2;
    const double endX = spiralRight ? body.right() : body.left();
    const double farX = spiralRight ? body.left() : body.right();

    QPainterPath roll;
    roll.addRoundedRect(body, r, r);
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0.0, QColor(214, 214, 220));
    shade.setColorAt(0.45, QColor(176, 176, 184));
    shade.setColorAt(1.0, QColor(112, 112, 122));
    fillOutlined(painter, roll, shade, QColor(70, 70, 78), 0.7);

    // A few folds along the roll.
    painter.setPen(QPen(QColor(130, 130, 140), 0.5));
    for (int i = 1; i <= 3; ++i) {
        const double x = farX + (endX - farX) * i / 5.0;
        painter.drawLine(QPointF(x, body.top() + 1.2),
                         QPointF(x + (spiralRight ? 1.5 : -1.5), body.bottom() - 1.2));
    }

    // The ribbon: a band of stripes wound round the roll near its end.
    const std::array<QColor, 4> stripes{QColor(230, 40, 40), QColor(250, 200, 0),
                                        QColor(40, 170, 70), QColor(40, 110, 230)};
    const double bandWidth = 1.4;
    const double bandStart = spiralRight ? endX - r - 4 * bandWidth : endX + r;
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        painter.fillRect(QRectF(bandStart + static_cast<double>(i) * bandWidth, body.top() + 0.4,
                                bandWidth, body.height() - 0.8),
                         stripes[i]);
    }

    // The spiral end: an ellipse with a wound line inside it.
    const QRectF face(endX - r * 0.75, body.top(), r * 1.5, body.height());
    fillOutlined(
        painter,
        [&] {
            QPainterPath p;
            p.addEllipse(face);
            return p;
        }(),
        QColor(200, 200, 206), QColor(70, 70, 78), 0.7);
    QPainterPath spiral;
    const QPointF c = face.center();
    for (int step = 0; step <= 60; ++step) {
        const double t = step / 60.0 * 2.6 * 2 * 3.14159265;
        const double grow = step / 60.0;
        const QPointF p = c + QPointF(std::cos(t) * r * 0.7 * grow, std::sin(t) * r * 0.9 * grow);
        if (step == 0) {
            spiral.moveTo(p);
        } else {
            spiral.lineTo(p);
        }
    }
    painter.strokePath(spiral, QPen(QColor(96, 96, 106), 0.55));
    // The ribbon's loose ends trail from the spiral.
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        QPainterPath tail;
        const double dir = spiralRight ? 1.0 : -1.0;
        const QPointF start = c + QPointF(dir * r * 0.4, static_cast<double>(i) - 1.5);
        tail.moveTo(start);
        tail.cubicTo(start + QPointF(dir * 3, 2.5 + i), start + QPointF(dir * 5, -1.0 + i),
                     start + QPointF(dir * (7 + i), 3.5 + i * 0.8));
        painter.strokePath(tail, QPen(stripes[i], 1.0, Qt::SolidLine, Qt::RoundCap));
    }
}

// The large disc, lit from the upper side that faces the rest of the picture.
void drawDisc(QPainter& painter, QPointF centre, double radius, QPointF light, QColor bright,
              QColor middle, QColor dark) {
    QRadialGradient shade(centre, radius, light);
    shade.setColorAt(0.0, bright);
    shade.setColorAt(0.55, middle);
    shade.setColorAt(1.0, dark);
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    fillOutlined(painter, disc, shade, dark.darker(130), 0.8);
}

void drawStars(QPainter& painter, const std::vector<QPointF>& places, QColor colour) {
    for (const QPointF& place : places) {
        fillOutlined(painter, starPath(place, 3.4), colour, colour.darker(140), 0.45);
    }
}

QPainterPath ellipse(QPointF centre, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

QPainterPath rotatedEllipse(QPointF centre, double rx, double ry, double degrees) {
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees);
    return turn.map(ellipse({0, 0}, rx, ry));
}

// A figure is drawn part by part, back to front, each part filled and
// outlined, so that a limb in front of the body keeps its own outline.
struct Figure {
    QPainter& painter;
    QColor fill;
    void part(const QPainterPath& path) const {
        fillOutlined(painter, path.simplified(), fill, kOutline, 1.0);
    }
};

// A limb that narrows from one end to the other: two circles and the band
// between them.
QPainterPath taperedLimb(QPointF from, double fromRadius, QPointF to, double toRadius) {
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    const QPointF across = QPointF(-along.y(), along.x()) / length;
    QPainterPath band;
    band.moveTo(from + across * fromRadius);
    band.lineTo(to + across * toRadius);
    band.lineTo(to - across * toRadius);
    band.lineTo(from - across * fromRadius);
    band.closeSubpath();
    return band.united(ellipse(from, fromRadius, fromRadius))
        .united(ellipse(to, toRadius, toRadius));
}

// A leg from hip to knee to ankle, with a foot.
QPainterPath legPath(QPointF hip, QPointF knee, QPointF ankle, const QPainterPath& foot) {
    return taperedLimb(hip, 5.0, knee, 3.9).united(taperedLimb(knee, 3.9, ankle, 2.9)).united(foot);
}

// The boy: seated, facing left towards the blocks, one arm and one leg
// stretched out to them, the other knee drawn up.
void drawBoy(QPainter& painter) {
    const Figure boy{painter, QColor(64, 116, 214)};
    // The far leg, knee up, its foot on the floor.
    boy.part(legPath({134, 96}, {115, 84}, {112, 100}, rotatedEllipse({109, 101.5}, 4.6, 2.8, 0)));
    // Head, back, tummy and seat as one shape.
    QPainterPath body = ellipse({122, 59}, 12.0, 11.5);
    body = body.united(ellipse({110.6, 62.5}, 2.0, 1.8)); // nose
    // A tuft of hair on top, curling forward.
    body = body.united(rotatedEllipse({119.2, 47.6}, 1.5, 3.4, -50));
    body = body.united(rotatedEllipse({121.8, 46.6}, 1.3, 2.8, -20));
    body = body.united(rotatedEllipse({131, 84}, 11.0, 15.0, 12));
    body = body.united(ellipse({137, 99}, 12.5, 8.0));
    boy.part(body);
    // The stretched leg along the floor, toes up.
    boy.part(
        legPath({135, 102}, {117, 105}, {102, 105.5}, rotatedEllipse({98.5, 102}, 3.0, 5.0, 15)));
    // The arm reaching for the blocks.
    boy.part(taperedLimb({127, 77}, 3.6, {104, 75.5}, 2.8).united(ellipse({101, 75}, 3.7, 3.2)));
}

// The girl: seated, facing right towards the blocks, her hair falling to her
// shoulders, one arm held up towards them and one leg stretched out.
void drawGirl(QPainter& painter) {
    const Figure girl{painter, QColor(244, 136, 112)};
    const Figure hairPart{painter, QColor(226, 104, 88)};
    // The leg folded under her: only its foot shows, in front of her seat.
    girl.part(rotatedEllipse({42, 106}, 5.0, 3.0, -8));
    // Back, tummy and seat.
    QPainterPath body = rotatedEllipse({31, 86}, 10.5, 14.5, -8);
    body = body.united(ellipse({27, 100}, 13.0, 8.0));
    girl.part(body);
    // Head and face.
    QPainterPath head = ellipse({37, 60}, 11.5, 11.2);
    head = head.united(ellipse({48.4, 62.6}, 1.9, 1.8)); // nose
    girl.part(head);
    // Hair: a rounded bob over the top and back of the head, down to the
    // shoulders where it flips out, with a fringe over the forehead.
    QPainterPath hair;
    hair.moveTo(46.8, 56.5);
    hair.cubicTo(45, 45.5, 29, 44, 25, 52);
    hair.cubicTo(22, 58, 23, 67, 19.5, 74);
    hair.cubicTo(23, 76.5, 28.5, 76, 31.5, 73.5);
    hair.cubicTo(30.5, 69, 30.5, 64, 33.5, 60.5);
    hair.cubicTo(37.5, 58, 42, 59.5, 46.8, 56.5);
    hair.closeSubpath();
    hairPart.part(hair);
    QPainterPath strands;
    strands.moveTo(39, 50);
    strands.cubicTo(33, 52, 28.5, 58, 27, 68);
    strands.moveTo(43.5, 52.5);
    strands.cubicTo(40, 54, 38, 56, 37.5, 58.8);
    painter.strokePath(strands, QPen(kOutline, 0.55, Qt::SolidLine, Qt::RoundCap));
    // The stretched leg, toes up.
    girl.part(legPath({26, 102}, {44, 101}, {58, 104}, rotatedEllipse({61.5, 101}, 3.0, 5.0, -15)));
    // The arm held up towards the blocks.
    girl.part(taperedLimb({33, 79}, 3.5, {54, 70.5}, 2.7).united(ellipse({57, 69.5}, 3.6, 3.2)));
}

QImage drawPicture(bool boy) {
    const QColor ground = boy ? QColor(214, 234, 252) : QColor(253, 222, 234);
    Canvas canvas(kWidth, kHeight, ground);
    QPainter& p = canvas.painter;

    // Stars along the two edges away from the disc.
    const QColor starColour = boy ? QColor(70, 130, 235) : QColor(240, 100, 160);
    std::vector<QPointF> stars;
    for (double y : {36.0, 55.0, 74.0, 93.0}) {
        stars.emplace_back(boy ? 5.0 : kWidth - 7.5, y);
    }
    for (double x : {8.0, 27.0, 46.0, 65.0}) {
        stars.emplace_back(boy ? x : kWidth - x, kHeight - 5.5);
    }
    drawStars(p, stars, starColour);

    if (boy) {
        drawDisc(p, {136, 104}, 58, {116, 78}, QColor(236, 246, 255), QColor(150, 200, 246),
                 QColor(88, 150, 224));
        drawBoy(p);
        drawBlockStack(p, 14, 31, -4.5);
        drawRolledCloth(p, QRectF(27, 96, 40, 11), true);
    } else {
        drawDisc(p, {24, 104}, 58, {44, 78}, QColor(255, 240, 246), QColor(248, 172, 204),
                 QColor(224, 110, 160));
        drawGirl(p);
        drawBlockStack(p, 123, 31, 4.5);
        drawRolledCloth(p, QRectF(89, 96, 40, 11), false);
    }

    // The word at the top, on the side of the blocks' corner.
    const QString word = boy ? QStringLiteral("Maschietto") : QStringLiteral("Femminuccia");
    QPainterPath glyphs;
    glyphs.addText(0, 0, letteringFont(21), word);
    const QRectF box = glyphs.boundingRect();
    // The window hides about three columns at the picture's right edge.
    const double maxWidth = kWidth - 13.0;
    if (box.width() > maxWidth) {
        const double shrink = maxWidth / box.width();
        glyphs = QTransform::fromScale(shrink, shrink).map(glyphs);
    }
    const QRectF fitted = glyphs.boundingRect();
    glyphs.translate(boy ? 5 - fitted.left() : kWidth - 8 - fitted.right(), 5 - fitted.top());
    const Lettering lettering = boy ? Lettering{word, QColor(190, 226, 255), QColor(96, 170, 246),
                                                QColor(16, 30, 80), QColor(20, 40, 90, 170)}
                                    : Lettering{word, QColor(255, 206, 226), QColor(244, 112, 168),
                                                QColor(80, 16, 48), QColor(90, 20, 50, 170)};
    drawLettering(p, lettering, glyphs);

    return canvas.finish();
}

} // namespace

QImage drawMalePicture() {
    return drawPicture(true);
}
QImage drawFemalePicture() {
    return drawPicture(false);
}

} // namespace artwork
