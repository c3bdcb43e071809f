#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

// The drawings behind Artwork.h. Each one paints a square of `side` pixels
// whose top-left corner is the painter's origin; the painter is antialiased.
namespace artwork {

// One palette for every picture, so they read as one family.
namespace palette {
inline const QColor Tag{0x2f, 0x6f, 0xeb};
inline const QColor TagLight{0x6c, 0xa0, 0xff};
inline const QColor TagDark{0x17, 0x47, 0xa6};
inline const QColor Amber{0xf2, 0xa3, 0x3a};
inline const QColor AmberDark{0xb8, 0x6e, 0x0e};
inline const QColor Ink{0x34, 0x3d, 0x4b};
inline const QColor Grey{0x7b, 0x86, 0x96};
inline const QColor Pale{0xe8, 0xec, 0xf2};
inline const QColor Paper{0xfb, 0xfc, 0xfe};
inline const QColor Red{0xd6, 0x3e, 0x34};
inline const QColor Green{0x2b, 0xa0, 0x4e};
inline const QColor GreenDark{0x1b, 0x74, 0x36};
} // namespace palette

constexpr int TrayFrameCount = 8;

inline QPen Stroke(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Runs `paint` on a grid of `units` scaled to `side` pixels.
template <typename Paint> void OnGrid(QPainter& painter, int side, qreal units, Paint paint)
{
    painter.save();
    painter.scale(side / units, side / units);
    paint(painter);
    painter.restore();
}

// A tag lying on its side with the point to the left: the point at (tipX, the
// middle of top..bottom), the square end at endX, rounded end corners.
QPainterPath TagOutline(qreal tipX, qreal endX, qreal top, qreal bottom, qreal radius);

void DrawProgramIcon(QPainter& painter, int side);
void DrawTrayFrame(QPainter& painter, int side, int frame);

void DrawExitImage(QPainter& painter, int side);
void DrawInfoImage(QPainter& painter, int side);
void DrawOptionsImage(QPainter& painter, int side);
void DrawRefreshImage(QPainter& painter, int side);
void DrawViewImage(QPainter& painter, int side);
void DrawDatabaseImage(QPainter& painter, int side);

void DrawAccountPicture(QPainter& painter, int side);
void DrawDatabasePicture(QPainter& painter, int side);
void DrawChecklistPicture(QPainter& painter, int side);
void DrawGaugePicture(QPainter& painter, int side);
void DrawNoticePicture(QPainter& painter, int side);

} // namespace artwork
