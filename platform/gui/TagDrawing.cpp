#include "platform/gui/ArtworkPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

// The tag pictures: the program icon, the tray frames and the notice picture.

namespace artwork {

namespace {

// Fills a tag (in its own coordinates, point to the left, centred on 0, 0)
// with a top-lit gradient of `base` and outlines it in `edge`.
void PaintTag(QPainter& p, const QPainterPath& outline, const QColor& base, const QColor& edge,
              qreal penWidth)
{
    const QRectF box = outline.boundingRect();
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, base.lighter(125));
    fill.setColorAt(1.0, base.darker(112));
    p.setPen(QPen(edge, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(outline);
}

void PaintHole(QPainter& p, const QPointF& centre, qreal radius, const QColor& edge, qreal penWidth)
{
    p.setPen(QPen(edge, penWidth));
    p.setBrush(palette::Paper);
    p.drawEllipse(centre, radius, radius);
}

// A beetle seen from above, heading to the left, centred on 0, 0 and about
// `length` long; drawn in `body` with its wing seam in `seam`.
void PaintBug(QPainter& p, qreal length, const QColor& body, const QColor& seam)
{
    const qreal u = length / 16.0;
    p.setPen(QPen(body, 1.1 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (int side : {-1, 1}) {
        for (qreal x : {-2.5, 1.0, 4.5}) {
            p.drawLine(QPointF(x * u, side * 2.5 * u), QPointF((x + 1.2) * u, side * 6.0 * u));
        }
        p.drawLine(QPointF(-6.5 * u, side * 1.0 * u), QPointF(-8.5 * u, side * 3.2 * u));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(QPointF(1.5 * u, 0), 6.5 * u, 4.6 * u);
    p.drawEllipse(QPointF(-5.6 * u, 0), 2.4 * u, 2.2 * u);
    p.setPen(QPen(seam, 0.9 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-2.6 * u, 0), QPointF(7.6 * u, 0));
}

// The small tag of the 16-pixel grid, point to the upper left.
void PaintSmallTag(QPainter& p, int frame)
{
    // Centred on its bounding box, which lies off the tag's own middle.
    p.translate(6.9, 6.9);
    p.rotate(45);
    const QPainterPath outline = TagOutline(-7.5, 7.0, -3.8, 3.8, 1.2);
    PaintTag(p, outline, palette::Tag, palette::TagDark, 1.0);
    if (frame > 0) {
        // A glint sweeping from the point to the end of the tag.
        p.save();
        p.setClipPath(outline);
        const qreal x = -5.6 + (frame - 1) * 2.0;
        QLinearGradient glint(QPointF(x - 2.0, 0), QPointF(x + 2.0, 0));
        glint.setColorAt(0.0, QColor(255, 255, 255, 0));
        glint.setColorAt(0.5, QColor(255, 255, 255, 235));
        glint.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glint);
        p.drawRect(QRectF(x - 2.0, -5, 4.0, 10));
        p.restore();
    }
    PaintHole(p, QPointF(-3.7, 0), 1.3, palette::TagDark, 0.9);
}

void PaintLargeProgramIcon(QPainter& p)
{
    p.translate(32, 32);
    p.rotate(45);
    const QPainterPath outline = TagOutline(-30, 29, -14.5, 14.5, 5);
    PaintTag(p, outline, palette::Tag, palette::TagDark, 2.4);
    // A stitched inner border, as on a fabric label.
    p.setPen(QPen(QColor(255, 255, 255, 110), 1.3, Qt::DashLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(TagOutline(-25.5, 25.5, -11, 11, 3));
    PaintHole(p, QPointF(-17.5, 0), 4.2, palette::TagDark, 2.0);
    p.translate(7, 0);
    PaintBug(p, 21, palette::Paper, palette::Tag);
}

} // namespace

QPainterPath TagOutline(qreal tipX, qreal endX, qreal top, qreal bottom, qreal radius)
{
    const qreal middle = (top + bottom) / 2;
    const qreal shoulderX = tipX + (bottom - top) / 2;
    QPainterPath path;
    path.moveTo(tipX, middle);
    path.lineTo(shoulderX, top);
    path.lineTo(endX - radius, top);
    path.quadTo(endX, top, endX, top + radius);
    path.lineTo(endX, bottom - radius);
    path.quadTo(endX, bottom, endX - radius, bottom);
    path.lineTo(shoulderX, bottom);
    path.closeSubpath();
    return path;
}

void DrawProgramIcon(QPainter& painter, int side)
{
    painter.save();
    if (side < 32) {
        painter.scale(side / 16.0, side / 16.0);
        PaintSmallTag(painter, 0);
    } else {
        painter.scale(side / 64.0, side / 64.0);
        PaintLargeProgramIcon(painter);
    }
    painter.restore();
}

void DrawTrayFrame(QPainter& painter, int side, int frame)
{
    painter.save();
    painter.scale(side / 16.0, side / 16.0);
    PaintSmallTag(painter, frame);
    painter.restore();
}

void DrawNoticePicture(QPainter& painter, int side)
{
    QPainter& p = painter;
    p.save();
    p.scale(side / 64.0, side / 64.0);
    const QTransform amberPlace = QTransform().translate(22, 24).rotate(40);
    const QTransform bluePlace = QTransform().translate(45, 40).rotate(25);
    const QPointF amberHole = amberPlace.map(QPointF(-8, 0));
    const QPointF blueHole = bluePlace.map(QPointF(-9.5, 0));
    // The string that links the two tags runs behind them.
    QPainterPath string;
    string.moveTo(amberHole);
    string.cubicTo(QPointF(10, 34), QPointF(26, 40), blueHole);
    p.setPen(QPen(palette::Ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(string);

    p.save();
    p.setTransform(amberPlace, true);
    PaintTag(p, TagOutline(-14, 14, -7, 7, 2.5), palette::Amber, palette::AmberDark, 1.6);
    PaintHole(p, QPointF(-8, 0), 2.2, palette::AmberDark, 1.3);
    p.restore();

    p.save();
    p.setTransform(bluePlace, true);
    const QPainterPath blue = TagOutline(-16, 16, -8.5, 8.5, 3);
    PaintTag(p, blue, palette::Tag, palette::TagDark, 1.6);
    PaintHole(p, QPointF(-9.5, 0), 2.4, palette::TagDark, 1.3);
    p.translate(4, 0);
    PaintBug(p, 12, palette::Paper, palette::Tag);
    p.restore();

    // A spark: the moment the two were found alike.
    QPainterPath spark;
    const QPointF c(50, 13);
    spark.moveTo(c + QPointF(0, -8));
    spark.quadTo(c, c + QPointF(8, 0));
    spark.quadTo(c, c + QPointF(0, 8));
    spark.quadTo(c, c + QPointF(-8, 0));
    spark.quadTo(c, c + QPointF(0, -8));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::Amber);
    p.drawPath(spark);
    p.restore();
}

} // namespace artwork
