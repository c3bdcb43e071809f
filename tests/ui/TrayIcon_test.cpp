/*
 * Exercises a tray icon through its public calls: the image list, the timed animation and the
 * mouse handling. Images are compared by cacheKey, which tells whether two QIcon objects share the
 * same data, not whether they look alike. The animation test runs a local event loop, because
 * timers fire only while events are processed. The mouse tests hand HandleMouse an event type, a
 * button and a position directly, then look at the menu.
 */
#include "platform/gui/TrayIcon.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// A QPixmap needs a live QApplication, so this may be called from a running test but not from a
// static initialiser.
QIcon Solid(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QList<QIcon> ThreeIcons()
{
    return {Solid(Qt::red), Solid(Qt::green), Solid(Qt::blue)};
}

TEST(TrayIconTest, StartsOnTheFirstImageWithoutAnimation)
{
    TTrayIcon icon;
    EXPECT_EQ(icon.IconIndex(), 0);
    EXPECT_EQ(icon.AnimateInterval(), 200);
    EXPECT_FALSE(icon.Animate());
    // The index was already 0 with no images; giving the list must by itself make image 0 the
    // shown one.
    icon.SetIcons(ThreeIcons());
    EXPECT_EQ(icon.ShownIcon().cacheKey(), icon.Icons()[0].cacheKey());
}

TEST(TrayIconTest, IconIndexShowsThatImageAtOnce)
{
    TTrayIcon icon;
    icon.SetIcons(ThreeIcons());
    icon.SetIconIndex(2);
    EXPECT_EQ(icon.ShownIcon().cacheKey(), icon.Icons()[2].cacheKey());
    icon.SetIconIndex(7); // outside the list: nothing shown, nothing broken
    EXPECT_TRUE(icon.ShownIcon().isNull());
}

TEST(TrayIconTest, AnimationStepsWrapsAndStopsWhereItIs)
{
    TTrayIcon icon;
    icon.SetIcons(ThreeIcons());
    icon.SetAnimateInterval(1);

    std::vector<int> shown;
    QEventLoop loop;
    // With the loop as context object the connection ends when the loop is destroyed, which
    // happens before `shown` and `icon`, captured by reference, go away.
    QObject::connect(&icon, &TTrayIcon::IconIndexChanged, &loop, [&](int index) {
        shown.push_back(index);
        if (shown.size() == 5) {
            icon.SetAnimate(false);
            loop.quit();
        }
    });
    // Ends the loop if five steps never come, so that a broken animation fails the test and does
    // not hang it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    icon.SetAnimate(true);
    EXPECT_TRUE(icon.Animate());
    loop.exec();

    // The start image 0 is not signalled; the first step reports 1, and the step after 2 wraps to
    // 0.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1, 2}));
    EXPECT_FALSE(icon.Animate());
    // Stopped: the image reached stays, however long we wait.
    QEventLoop pause;
    // Thirty times the 1 ms interval: a timer still running would add to `shown`.
    QTimer::singleShot(30, &pause, &QEventLoop::quit);
    pause.exec();
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(icon.IconIndex(), 2);

    icon.SetIconIndex(0);
    EXPECT_EQ(icon.IconIndex(), 0);
    EXPECT_EQ(icon.ShownIcon().cacheKey(), icon.Icons()[0].cacheKey());
}

class TrayMouseTest
    : public ::testing::TestWithParam<std::tuple<QEvent::Type, Qt::MouseButton, bool>>
{
};

TEST_P(TrayMouseTest, OnlyTheRightButtonsReleaseOpensTheMenu)
{
    const auto [type, button, opens] = GetParam();
    QMenu menu;
    menu.addAction(QStringLiteral("&View"));
    TTrayIcon icon;
    icon.SetPopupMenu(&menu);

    EXPECT_TRUE(icon.HandleMouse(type, button, QPoint(40, 30)));
    EXPECT_EQ(menu.isVisible(), opens);
    if (opens) {
        EXPECT_EQ(menu.pos(), QPoint(40, 30)); // at the mouse
    }
    menu.hide();
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, TrayMouseTest,
    ::testing::Values(std::make_tuple(QEvent::MouseButtonRelease, Qt::RightButton, true),
                      std::make_tuple(QEvent::MouseButtonPress, Qt::RightButton, false),
                      std::make_tuple(QEvent::MouseButtonPress, Qt::LeftButton, false),
                      std::make_tuple(QEvent::MouseButtonRelease, Qt::LeftButton, false),
                      std::make_tuple(QEvent::MouseButtonDblClick, Qt::LeftButton, false),
                      std::make_tuple(QEvent::MouseButtonRelease, Qt::MiddleButton, false)));

TEST(TrayIconTest, RightReleaseWithoutMenuDoesNothing)
{
    TTrayIcon icon;
    EXPECT_TRUE(icon.HandleMouse(QEvent::MouseButtonRelease, Qt::RightButton, QPoint(5, 5)));
}

} // namespace
