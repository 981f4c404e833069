#include "place/workspace_geometry.h"

#include <gtest/gtest.h>

namespace {

using G = WorkspaceGeometry;

// The circle's left 1972.5 twips is 131.5 pixels, which goes to the even
// 132; the crop square starts there too but is the buffer's 216 pixels, not
// the frame's 220.
TEST(WorkspaceGeometry, CircleCropSquareAndAnchorInTwipsAndPixels)
{
    EXPECT_EQ(G::circleTwips(), QRectF(1972.5, 1560, 3300, 3300));
    EXPECT_EQ(G::circlePixels(), QRect(132, 104, 220, 220));
    EXPECT_EQ(G::cropTwips(), QRectF(1972.5, 1560, 3240, 3240));
    EXPECT_EQ(G::cropPixels(), QRect(132, 104, 216, 216));
    EXPECT_EQ(G::rootPixels(), QSize(483, 428));
    EXPECT_EQ(G::zoomAnchor(), QPoint(3622, 3210));  // 3622.5 goes to the even 3622
}

}  // namespace
