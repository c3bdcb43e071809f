#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// Where a window with a designed place opens: there, when it fits on the
// screen that holds it; otherwise moved just enough to lie inside that
// screen's available area (without the panels), its top-left corner kept in
// view when it is larger than the area.

// `window` moved the least to lie inside `area`.
QPoint KeptInside(const QRect& window, const QRect& area);

// Of the `areas` (one per screen), the one that holds most of `window`; the
// first when none does. An empty list gives an empty rectangle.
QRect HoldingArea(const QRect& window, const QList<QRect>& areas);

// The place for a window whose frame is designed at `window`, over the
// available areas of the screens there are now.
QPoint PlaceOnScreen(const QRect& window);

// Whether a window of ours floats on a tiling compositor or window manager
// (sway, i3) only when its size is fixed (its minimum equal to its maximum),
// on the Qt platform `platformName`. On Wayland a window without a parent has
// no other way to say it is small: sway tiles it, stretched to the screen.
// On X11 its window type (a tool window, a dialog) floats it as well.
bool FloatsOnlyAtFixedSize(const QString& platformName);
