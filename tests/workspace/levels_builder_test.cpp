/*
 * Checks that a new start or a cancel silences an earlier build. Results arrive as a signal, so
 * the tests run the event loop before counting.
 */
#include "support/pictures.h"
#include "workspace/levels_builder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Only the last picture's levels arrive, whole, on the builder's thread.
TEST(LevelsBuilder, HandsOverTheFinishedLevelsOfTheLastPictureOnly)
{
    LevelsBuilder builder;
    QSignalSpy built(&builder, &LevelsBuilder::built);
    // A large picture, so that its build has work left when the second start comes.
    const QImage first = flatPicture(QSize(3000, 2000), qRgb(10, 20, 30));
    const QImage second = flatPicture(QSize(301, 97), qRgb(200, 100, 50));
    builder.start(first);
    builder.start(second);
    ASSERT_TRUE(built.wait(10000));
    // Gives a stray result of the first build the chance to arrive and be counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(built.count(), 1);
    const auto levels = built.takeFirst().at(0).value<PictureLevels>();
    // Equal cache keys mean the very same image data, not just equal pixels.
    EXPECT_EQ(levels.picture().cacheKey(), second.cacheKey());
    EXPECT_TRUE(levels.complete());
    EXPECT_EQ(levels.level(2).pixel(0, 0), qRgb(200, 100, 50));
}

TEST(LevelsBuilder, ACancelledBuildHandsOverNothing)
{
    LevelsBuilder builder;
    QSignalSpy built(&builder, &LevelsBuilder::built);
    builder.start(flatPicture(QSize(64, 64), qRgb(1, 2, 3)));
    builder.cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(built.count(), 0);
}

}  // namespace
