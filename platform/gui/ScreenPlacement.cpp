#include "platform/gui/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The far edge first, then the near one: when the window is larger than the
// area, its top-left corner (title bar, close box) stays in view.
int KeptBetween(int start, int length, int areaStart, int areaLength)
{
    return std::max(std::min(start, areaStart + areaLength - length), areaStart);
}

qint64 Overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QPoint KeptInside(const QRect& window, const QRect& area)
{
    return {KeptBetween(window.x(), window.width(), area.x(), area.width()),
            KeptBetween(window.y(), window.height(), area.y(), area.height())};
}

QRect HoldingArea(const QRect& window, const QList<QRect>& areas)
{
    if (areas.isEmpty()) {
        return {};
    }
    const auto most =
        std::max_element(areas.cbegin(), areas.cend(), [&window](const QRect& a, const QRect& b) {
            return Overlap(window, a) < Overlap(window, b);
        });
    return Overlap(window, *most) > 0 ? *most : areas.first();
}

QPoint PlaceOnScreen(const QRect& window)
{
    QList<QRect> areas;
    // The primary screen first: it takes a window that no screen holds.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        areas.append(primary->availableGeometry());
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            areas.append(screen->availableGeometry());
        }
    }
    const QRect area = HoldingArea(window, areas);
    return area.isEmpty() ? window.topLeft() : KeptInside(window, area);
}

bool FloatsOnlyAtFixedSize(const QString& platformName)
{
    return platformName.startsWith(QLatin1String("wayland"));
}
