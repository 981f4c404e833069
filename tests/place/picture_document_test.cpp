#include "place/picture_document.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

namespace {

// A second picture replaces the first everywhere: the pixels, the levels the
// screen draws from, and the place and zoom.
TEST(PictureDocument, OpenReplacesThePictureItsLevelsAndItsPlace)
{
    PictureDocument document;
    const QImage first = flatPicture({64, 32}, qRgb(255, 0, 0));
    document.open(first);
    document.keepLevels(PictureLevels::build(first));
    ASSERT_EQ(document.levels().level(2).size(), QSize(16, 8));
    document.model().zoomIn();
    document.model().moveBySteps(-1, 0);

    const QImage second = flatPicture({20, 10}, qRgb(0, 0, 255));
    document.open(second);
    EXPECT_EQ(document.picture().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_TRUE(document.levels().level(2).isNull());
    document.keepLevels(PictureLevels::build(first));  // late: not this picture's
    EXPECT_TRUE(document.levels().level(2).isNull());
    document.keepLevels(PictureLevels::build(second));
    EXPECT_EQ(document.levels().level(2).size(), QSize(5, 3));
    EXPECT_EQ(document.levels().level(2).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(document.model().picScale(), 1.0f);
    EXPECT_EQ(document.model().pictureRect(), QRectF(3472.5, 3135, 300, 150));
}

// Each change of place or zoom is one step back; a drag from press to
// release is one, with the keys pressed during it. A new change ends the
// redo; an open forgets everything.
TEST(PictureDocument, UndoAndRedoStepThroughEachChangeAndADragIsOne)
{
    PictureDocument document;
    document.open(flatPicture({300, 225}, qRgb(255, 0, 0)));
    const auto zoomIn = [](WorkspaceModel &model) { return model.zoomIn(); };
    const auto key = [](WorkspaceModel &model) { return model.moveBySteps(-1, 0); };
    std::vector<PictureDocument::Standing> stood{document.standing()};
    document.change(zoomIn);
    stood.push_back(document.standing());
    document.change(key);
    stood.push_back(document.standing());
    document.workspacePress(Qt::LeftButton, {240, 210});
    document.model().workspaceMove({250, 215});
    document.change(key);
    document.model().workspaceMove({270, 205});
    document.workspaceRelease(Qt::LeftButton, Qt::NoButton);
    stood.push_back(document.standing());
    document.workspacePress(Qt::LeftButton, {240, 210});  // a click moves nothing
    document.workspaceRelease(Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(document.change([](WorkspaceModel &model) { return model.moveBySteps(0, 0); }));

    PlaceHistory &history = document.history();
    for (size_t i = stood.size() - 1; i > 0; --i) {
        const auto back = history.undo(document.standing());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, stood[i - 1]) << i;
        document.standAs(*back, {});
    }
    EXPECT_FALSE(history.undo(document.standing()));
    for (size_t i = 1; i < stood.size(); ++i) {
        const auto forward = history.redo(document.standing());
        ASSERT_TRUE(forward);
        EXPECT_EQ(*forward, stood[i]) << i;
        document.standAs(*forward, {});
    }
    EXPECT_FALSE(history.redo(document.standing()));

    document.standAs(*history.undo(document.standing()), {});
    document.change(zoomIn);
    EXPECT_FALSE(history.redo(document.standing())) << "a new change ends the redo";
    document.open(flatPicture({20, 10}, qRgb(0, 0, 255)));
    EXPECT_FALSE(history.undo(document.standing())) << "an open forgets";
}

// Turned and zoomed, the open's place is the unturned picture as the open
// put it: centred at factor 1, or framed where it is larger than the
// workspace.
TEST(PictureDocument, OpenStandingIsUnturnedAsOpened)
{
    for (const QSize size : {QSize(300, 225), QSize(1600, 1200)}) {
        SCOPED_TRACE(size.width());
        PictureDocument document;
        document.open(flatPicture(size, qRgb(255, 0, 0)));
        const PictureDocument::Standing opened = document.standing();
        EXPECT_EQ(opened.place.picScale, size.width() > 479 ? 0.1875f : 1);
        document.model().zoomIn();
        const PictureDocument::Standing turned = document.turnedStanding(false);
        EXPECT_EQ(turned.turns, 3);
        EXPECT_EQ(turned.place.picWidth, opened.place.picHeight);
        document.standAs(turned, flatPicture(size.transposed(), qRgb(255, 0, 0)));
        EXPECT_EQ(document.picture().size(), size.transposed());
        EXPECT_EQ(document.openStanding(), opened);
    }
}

}  // namespace
