/*
 * Paints four fixed vector pictures: a person in a round frame, a three-ring drum, a ticked list
 * and a dial. Each public function hands OnGrid the painter, the wanted side, a grid of 64 and a
 * lambda, whose coordinates are all grid units. Shapes are laid down back to front, so reordering
 * draw calls can change what covers what. Pen and brush stay set until replaced, so a step may
 * rely on the one before it.
 */
#include "platform/gui/ArtworkPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

// The pictures beside the groups of the configuration dialog, drawn on a
// 64-unit grid and scaled to the size asked for.

namespace artwork {

namespace {

// The gradient lies in the painter's coordinates, not the shape's, so `top` and `bottom` have to
// suit the y range being filled; beyond them the end colours continue.
QLinearGradient Vertical(qreal top, qreal bottom, const QColor& colour)
{
    QLinearGradient fill(0, top, 0, bottom);
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(1, colour.darker(110));
    return fill;
}

// One ring of a drum, from y `top`, `height` high, with an elliptic cap.
void PaintDrumSlice(QPainter& p, qreal top, qreal height, const QColor& colour, const QColor& edge)
{
    // Runs across the drum, slightly wider than the body's 10 to 54. The brightest stop falls at 8
    // + 0.35 * 48 = 24.8, left of the middle, so the side looks round.
    QLinearGradient fill(8, 0, 56, 0);
    fill.setColorAt(0, colour.darker(108));
    fill.setColorAt(0.35, colour.lighter(130));
    fill.setColorAt(1, colour.darker(118));
    QPainterPath body;
    body.moveTo(10, top + 5);
    body.lineTo(10, top + height + 5);
    body.arcTo(QRectF(10, top + height, 44, 10), 180, 180);
    body.lineTo(54, top + 5);
    // The negative sweep goes clockwise through the lower half of the ellipse, so the upper edge
    // dips parallel to the bottom one. With top 26 and height 10, the sides run from y 31 to 41.
    body.arcTo(QRectF(10, top, 44, 10), 0, -180);
    body.closeSubpath();
    p.setPen(Stroke(edge, 1.6));
    p.setBrush(fill);
    p.drawPath(body);
}

} // namespace

void DrawAccountPicture(QPainter& painter, int side)
{
    OnGrid(painter, side, 64, [](QPainter& p) {
        QRadialGradient back(QPointF(32, 26), 34);
        back.setColorAt(0, palette::Pale.lighter(103));
        back.setColorAt(1, palette::Pale.darker(108));
        p.setPen(Stroke(palette::Grey.lighter(130), 1.6));
        p.setBrush(back);
        p.drawEllipse(QRectF(3, 3, 58, 58));
        // Head and shoulders, cut off by the round frame.
        QPainterPath frame;
        // The inset of 0.8 is half the frame's 1.6 pen: the clip ends at the ring's inner edge, so
        // the figure cannot paint over it.
        frame.addEllipse(QRectF(3.8, 3.8, 56.4, 56.4));
        p.save();
        p.setClipPath(frame);
        p.setPen(Stroke(palette::TagDark, 1.6));
        p.setBrush(Vertical(38, 62, palette::Tag));
        p.drawRoundedRect(QRectF(12, 40, 40, 34), 18, 16);
        p.setBrush(Vertical(12, 38, palette::Tag));
        p.drawEllipse(QPointF(32, 25), 11, 11.5);
        p.restore();
    });
}

void DrawDatabasePicture(QPainter& painter, int side)
{
    OnGrid(painter, side, 64, [](QPainter& p) {
        PaintDrumSlice(p, 40, 10, palette::Tag, palette::TagDark);
        PaintDrumSlice(p, 26, 10, palette::Tag, palette::TagDark);
        PaintDrumSlice(p, 12, 10, palette::Tag, palette::TagDark);
        QLinearGradient cap(0, 4, 0, 14);
        cap.setColorAt(0, palette::TagLight.lighter(115));
        cap.setColorAt(1, palette::TagLight);
        p.setPen(Stroke(palette::TagDark, 1.6));
        p.setBrush(cap);
        p.drawEllipse(QRectF(10, 4, 44, 14));
        // Status lights on the front of each ring.
        p.setPen(Qt::NoPen);
        // Each light sits 11 below its slice's top: 12, 26 and 40 give 23, 37 and 51.
        for (qreal y : {23.0, 37.0, 51.0}) {
            p.setBrush(palette::Green.lighter(130));
            p.drawEllipse(QPointF(46, y), 2, 2);
        }
    });
}

void DrawChecklistPicture(QPainter& painter, int side)
{
    OnGrid(painter, side, 64, [](QPainter& p) {
        p.setPen(Stroke(palette::Ink, 1.6));
        p.setBrush(Vertical(6, 62, palette::Grey));
        p.drawRoundedRect(QRectF(9, 6, 46, 56), 5, 5);
        p.setPen(Stroke(palette::Grey, 1.2));
        p.setBrush(palette::Paper);
        p.drawRect(QRectF(14, 13, 36, 44));
        p.setPen(Stroke(palette::Ink, 1.4));
        p.setBrush(Vertical(2, 12, palette::Grey.lighter(140)));
        p.drawRoundedRect(QRectF(22, 2.5, 20, 9), 3, 3);
        for (int row = 0; row < 3; ++row) {
            const qreal y = 22 + row * 12;
            p.setPen(Stroke(palette::Grey, 1.2));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(18, y - 4, 8, 8), 1.5, 1.5);
            // Of the rows at y 22, 34 and 46, the middle one stays unticked.
            if (row != 1) {
                p.setPen(Stroke(palette::Green, 2.6));
                p.drawPolyline(QPolygonF{{19.5, y}, {22, y + 2.6}, {27.5, y - 5}});
            }
            p.setPen(Stroke(palette::Grey.lighter(120), 2.4));
            p.drawLine(QPointF(31, y), QPointF(row == 2 ? 40 : 45, y));
        }
    });
}

void DrawGaugePicture(QPainter& painter, int side)
{
    OnGrid(painter, side, 64, [](QPainter& p) {
        const QPointF centre(32, 38);
        const QRectF dial(8, 14, 48, 48);
        p.setPen(Stroke(palette::Ink, 1.6));
        p.setBrush(Vertical(12, 40, palette::Pale));
        QPainterPath face;
        face.moveTo(centre);
        face.arcTo(dial.adjusted(-3, -3, 3, 3), 0, 180);
        face.closeSubpath();
        p.drawPath(face);
        // The scale: low similarity grey, the threshold band amber, a match green.
        const struct
        {
            int from;
            int span;
            QColor colour;
        } bands[] = {{180, -90, palette::Grey.lighter(130)},
                     {90, -45, palette::Amber},
                     {45, -45, palette::Green}};
        // drawArc counts in sixteenths of a degree, hence the factor 16. Negative spans run
        // clockwise, from 180 through 90 and 45 to 0, and flat caps keep a band from spilling into
        // its neighbour.
        for (const auto& band : bands) {
            p.setPen(QPen(band.colour, 6, Qt::SolidLine, Qt::FlatCap));
            p.drawArc(dial.adjusted(4, 4, -4, -4), band.from * 16, band.span * 16);
        }
        const qreal angle = qDegreesToRadians(30.0);
        // Painter y grows downwards, so the sine is negated to point up. At 30 degrees the tip is
        // about (48.5, 28.5), within the green band's 0 to 45.
        const QPointF tip = centre + QPointF(19 * qCos(angle), -19 * qSin(angle));
        p.setPen(Stroke(palette::Red, 2.6));
        p.drawLine(centre, tip);
        p.setPen(Stroke(palette::Ink, 1.2));
        p.setBrush(palette::Ink);
        p.drawEllipse(centre, 3, 3);
        // A percent sign below the dial.
        p.setPen(Stroke(palette::TagDark, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(27.5, 48), 2.6, 2.6);
        p.drawEllipse(QPointF(36.5, 57), 2.6, 2.6);
        p.drawLine(QPointF(37, 46), QPointF(27, 59));
    });
}

} // namespace artwork
