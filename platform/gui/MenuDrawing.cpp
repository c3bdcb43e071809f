/*
 * Paints the menu images with coordinates in sixteenths of the square, which OnGrid scales to the
 * wanted side: at 32 pixels one unit is two pixels. OnGrid also restores the painter, so pens and
 * brushes set here do not reach the caller. Later shapes cover earlier ones, so the order of the
 * calls matters.
 */
#include "platform/gui/ArtworkPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

// The six 16x16 menu images, drawn on the 16-pixel grid: strokes of odd
// width sit on pixel centres so that they stay sharp.

namespace artwork {

// Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. Starting
// at 60 and sweeping -300 ends at 120 degrees, leaving a 60-degree gap centred on the top.
void DrawExitImage(QPainter& painter, int side)
{
    OnGrid(painter, side, 16, [](QPainter& p) {
        p.setPen(Stroke(palette::Red, 2.0));
        p.setBrush(Qt::NoBrush);
        // The arc opens at the top, where the bar stands.
        p.drawArc(QRectF(2.5, 3, 11, 11), 60 * 16, -300 * 16);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
    });
}

void DrawInfoImage(QPainter& painter, int side)
{
    OnGrid(painter, side, 16, [](QPainter& p) {
        QLinearGradient fill(0, 1, 0, 15);
        fill.setColorAt(0, palette::TagLight);
        fill.setColorAt(1, palette::Tag);
        p.setPen(Stroke(palette::TagDark, 1.0));
        p.setBrush(fill);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // With the dark pen still set, an outline would eat into the two-unit-wide stem.
        p.setPen(Qt::NoPen);
        p.setBrush(palette::Paper);
        p.drawEllipse(QPointF(8, 4.9), 1.2, 1.2);
        p.drawRoundedRect(QRectF(7, 7, 2, 5.5), 0.6, 0.6);
    });
}

void DrawOptionsImage(QPainter& painter, int side)
{
    OnGrid(painter, side, 16, [](QPainter& p) {
        QPainterPath gear;
        // The teeth overlap the disc; the winding rule keeps the overlap filled.
        gear.setFillRule(Qt::WindingFill);
        gear.addEllipse(QPointF(8, 8), 5.0, 5.0);
        for (int tooth = 0; tooth < 8; ++tooth) {
            QPainterPath one;
            one.addRoundedRect(QRectF(-1.3, -7.2, 2.6, 4), 0.5, 0.5);
            QTransform turn;
            // The rotation applies to the points first, then the move: each tooth turns about the
            // origin and lands around (8, 8). Eight steps of 45 degrees close the circle.
            turn.translate(8, 8);
            turn.rotate(tooth * 45.0);
            gear.addPath(turn.map(one));
        }
        QPainterPath hole;
        hole.addEllipse(QPointF(8, 8), 2.1, 2.1);
        // Merging disc and teeth into one outline keeps the pen from stroking the edges inside the
        // gear.
        const QPainterPath shape = gear.simplified().subtracted(hole);
        QLinearGradient fill(0, 1, 0, 15);
        fill.setColorAt(0, palette::Grey.lighter(125));
        fill.setColorAt(1, palette::Grey.darker(115));
        p.setPen(Stroke(palette::Ink, 0.9));
        p.setBrush(fill);
        p.drawPath(shape);
    });
}

void DrawRefreshImage(QPainter& painter, int side)
{
    OnGrid(painter, side, 16, [](QPainter& p) {
        p.setPen(Stroke(palette::Green, 2.0));
        p.setBrush(Qt::NoBrush);
        // Runs counter-clockwise from 75 to 345 degrees, leaving the gap at the upper right.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 75 * 16, 270 * 16);
        // The arrowhead sits on the arc's start and points clockwise along it.
        const qreal angle = qDegreesToRadians(75.0);
        // The sine is subtracted because y grows downwards; the start is about (9.4, 2.7).
        const QPointF start(8 + 5.5 * qCos(angle), 8 - 5.5 * qSin(angle));
        const QPointF along(qSin(angle), qCos(angle));
        const QPointF across(qCos(angle), -qSin(angle));
        // The tip lies 3.2 units ahead of the arc's start, the 5.6-unit-wide base 0.8 behind it.
        const QPolygonF head{start + along * 3.2, start - along * 0.8 + across * 2.8,
                             start - along * 0.8 - across * 2.8};
        p.setPen(Stroke(palette::GreenDark, 0.6));
        p.setBrush(palette::Green);
        p.drawPolygon(head);
    });
}

void DrawViewImage(QPainter& painter, int side)
{
    OnGrid(painter, side, 16, [](QPainter& p) {
        // A small window listing rows, the list window itself.
        p.setPen(Stroke(palette::Ink, 1.0));
        p.setBrush(palette::Paper);
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.2, 1.2);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::Tag);
        p.drawRoundedRect(QRectF(2, 3, 12, 3), 0.8, 0.8);
        // Squares off the title bar's lower corners, leaving only the upper ones rounded.
        p.drawRect(QRectF(2, 4.5, 12, 1.5));
        p.setBrush(palette::Grey);
        for (int row = 0; row < 3; ++row) {
            const qreal y = 7 + row * 2;
            p.drawRect(QRectF(3, y, 2, 1));
            p.drawRect(QRectF(6, y, row == 1 ? 5 : 7, 1));
        }
        p.setBrush(palette::Amber);
        // Repaints the first cell of the last row, whose y is 7 + 2 * 2 = 11.
        p.drawRect(QRectF(3, 11, 2, 1));
    });
}

void DrawDatabaseImage(QPainter& painter, int side)
{
    OnGrid(painter, side, 16, [](QPainter& p) {
        QLinearGradient fill(2, 0, 14, 0);
        fill.setColorAt(0, palette::Amber.darker(108));
        fill.setColorAt(0.4, palette::Amber.lighter(125));
        fill.setColorAt(1, palette::Amber.darker(115));
        QPainterPath body;
        body.moveTo(2.5, 3.5);
        body.lineTo(2.5, 12.5);
        // Continues from the left side at (2.5, 12.5) through the bottom to (13.5, 12.5), the
        // centre height of this ellipse.
        body.arcTo(QRectF(2.5, 10.5, 11, 4), 180, 180);
        body.lineTo(13.5, 3.5);
        body.closeSubpath();
        p.setPen(Stroke(palette::AmberDark, 1.0));
        p.setBrush(fill);
        p.drawPath(body);
        p.setBrush(palette::Amber.lighter(140));
        // The lid comes after the body to hide its straight top edge at y 3.5.
        p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2.5, 5.5, 11, 4), 180 * 16, 180 * 16);
        p.drawArc(QRectF(2.5, 8.5, 11, 4), 180 * 16, 180 * 16);
    });
}

} // namespace artwork
