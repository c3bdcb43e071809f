/*
 * Checks placement geometry with plain rectangles and platform names, so no real screen or window
 * is needed. KeptInside takes a window and an area and returns the top-left corner to use;
 * HoldingArea picks from a list of screens the one a window belongs to. FloatsOnlyAtFixedSize
 * answers from the platform's name alone.
 */
#include "platform/gui/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

// A 305 x 180 notice at its designed place, (975, 558).
const QRect Notice(975, 558, 305, 180);

TEST(KeptInside, MovesOnlyAsFarAsTheAreaNeeds)
{
    // A window past the far edge is moved until the edges meet: in 800 x 600 the notice goes to
    // 800 - 305 = 495 and 600 - 180 = 420.
    const struct
    {
        const char* name;
        QRect window;
        QRect area;
        QPoint expected;
    } cases[] = {
        {"fits: stays", Notice, QRect(0, 0, 1280, 800), QPoint(975, 558)},
        {"fits exactly at the edges", Notice, QRect(975, 558, 305, 180), QPoint(975, 558)},
        {"too far right and down", Notice, QRect(0, 0, 800, 600), QPoint(495, 420)},
        {"below a bottom panel's edge", Notice, QRect(0, 0, 1280, 720), QPoint(975, 540)},
        {"left of and above the area", QRect(-50, -20, 305, 180), QRect(0, 24, 1280, 776),
         QPoint(0, 24)},
        {"on a second screen to the left", QRect(-400, 100, 305, 180), QRect(-1024, 0, 1024, 768),
         QPoint(-400, 100)},
        {"larger than the area: top-left kept", QRect(100, 100, 900, 700), QRect(0, 0, 800, 600),
         QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeptInside(c.window, c.area), c.expected) << c.name;
    }
}

TEST(HoldingArea, IsTheScreenWithMostOfTheWindow)
{
    const QRect left(0, 0, 1280, 800);
    const QRect right(1280, 0, 1920, 1080);
    EXPECT_EQ(HoldingArea(Notice, {left, right}), left);
    // 80 of the 305 columns lie on the left screen and 225 on the right, so the top-left corner
    // does not decide.
    EXPECT_EQ(HoldingArea(QRect(1200, 500, 305, 180), {left, right}), right);
    EXPECT_EQ(HoldingArea(QRect(5000, 5000, 305, 180), {left, right}), left) << "none: the first";
    // Without screens the answer is an empty rectangle.
    EXPECT_TRUE(HoldingArea(Notice, {}).isEmpty());
}

} // namespace

// sway floats a Wayland window without a parent only at a fixed size; on
// X11, i3 and sway float a tool window by its type.
TEST(FloatsOnlyAtFixedSize, OnWaylandOnly)
{
    EXPECT_TRUE(FloatsOnlyAtFixedSize(QStringLiteral("wayland")));
    EXPECT_TRUE(FloatsOnlyAtFixedSize(QStringLiteral("wayland-egl")));
    EXPECT_FALSE(FloatsOnlyAtFixedSize(QStringLiteral("xcb")));
    EXPECT_FALSE(FloatsOnlyAtFixedSize(QStringLiteral("offscreen")));
}
