/*
 * Checks where a window is put when the wanted place may not fit the available area: first the
 * bare calculation case by case, then a real MainWindow on a small screen.
 */
#include "app/main_window.h"
#include "support/scripted_dialogs.h"
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, KeepsTheWantedPlaceWhenItFitsElseMovesTheLeastIntoTheArea)
{
    const QRect area(0, 30, 800, 570);  // a panel along the top
    const QSize size(502, 502);
    // In the area above the largest left is 0 + 800 - 502 = 298 and the largest top 30 + 570 - 502
    // = 98. A window larger than its area keeps its left and top edges inside.
    const struct {
        const char *name;
        QPoint wanted;
        QRect available;
        QPoint placed;
    } cases[] = {
        {"fits", {141, 60}, area, {141, 60}},
        {"fits exactly", {141, 30}, {0, 30, 643, 502}, {141, 30}},
        {"off the bottom right", {400, 200}, area, {298, 98}},
        {"above the panel", {141, 0}, area, {141, 30}},
        {"left of the area", {-20, 40}, area, {0, 40}},
        {"taller than the area", {141, 146}, {0, 30, 800, 400}, {141, 30}},
        {"larger both ways", {141, 146}, {100, 30, 400, 400}, {100, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::place(c.wanted, size, c.available), c.placed);
    }
}

// Run on an offscreen screen of 1280 x 1024 pixels at a pixel ratio of 2:
// 640 x 512 logical pixels, too small for the window at (141, 146).
TEST(WindowPlacement, MainWindowOpensWhollyOnASmallScreen)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry(), QRect(0, 0, 640, 512)) << "run with small_screen.json";
    ScriptedDialogs dialogs;
    MainWindow window(dialogs);
    window.show();
    // 640 - 502 = 138 and 512 - 502 = 10, both less than the wanted (141, 146).
    EXPECT_EQ(window.geometry(), QRect(138, 10, 502, 502));
}

}  // namespace
