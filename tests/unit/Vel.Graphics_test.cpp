/*
 * Checks the arithmetic that places a picture in a box: box, picture size and draw mode go in, and
 * the resulting rectangles are compared edge by edge with hand-worked numbers. Nothing is drawn,
 * so no window or device context is needed. Tile yields a list in row order, while the other modes
 * tested here yield a single rectangle.
 */
#include <gtest/gtest.h>
#include "Vel.Graphics.h"
#include <vector>

namespace {

using Vel::TDrawMode;

struct Expected {
    const char* name;
    TDrawMode mode;
    RECT rect;
};

// RECT has no equality operator, so each edge is compared on its own; EXPECT lets one run report
// all the wrong edges.
void ExpectRect(const RECT& seen, const RECT& want, const char* name) {
    EXPECT_EQ(seen.left, want.left) << name;
    EXPECT_EQ(seen.top, want.top) << name;
    EXPECT_EQ(seen.right, want.right) << name;
    EXPECT_EQ(seen.bottom, want.bottom) << name;
}

}  // namespace

TEST(DrawModes, PlacementPerModeOfAPictureInABox) {
    // A 512 x 512 logo in an 80 x 70 box at (10, 20).
    const RECT box{10, 20, 90, 90};
    const SIZE logo{512, 512};
    const Expected cases[] = {
        {"CenterFit", TDrawMode::CenterFit, {15, 20, 85, 90}},  // 70 x 70, centred horizontally
        {"Fit", TDrawMode::Fit, {10, 20, 80, 90}},
        {"Fill", TDrawMode::Fill, {10, 20, 90, 100}},          // 80 x 80 covers, at the top-left
        {"CenterFill", TDrawMode::CenterFill, {10, 15, 90, 95}},
        {"Center3Fill", TDrawMode::Center3Fill, {10, 17, 90, 97}},  // a third of the -10 free space before
        {"Stretch", TDrawMode::Stretch, box},
        {"Center", TDrawMode::Center, {10 + (80 - 512) / 2, 20 + (70 - 512) / 2, 10 + (80 - 512) / 2 + 512, 20 + (70 - 512) / 2 + 512}},
        {"Normal", TDrawMode::Normal, {10, 20, 522, 532}},
    };
    for (const Expected& c : cases) {
        const std::vector<RECT> rects = Vel::GetDrawModeRects(box, logo, c.mode);
        // A wrong count ends the test here, before rects[0] could be read from an empty vector.
        ASSERT_EQ(rects.size(), 1u) << c.name;
        ExpectRect(rects[0], c.rect, c.name);
    }
}

TEST(DrawModes, SmallPictureCentredAndWide) {
    // 64 x 48 into 110 x 80: Fit scale 80 / 48, Fill scale 110 / 64.
    const RECT box{0, 0, 110, 80};
    const SIZE picture{64, 48};
    // The smaller scale wins: 64 * 80 / 48 = 106.67 rounds to 107 wide, and the 3 spare pixels
    // halve to a left offset of 1.
    ExpectRect(Vel::GetDrawModeRects(box, picture, TDrawMode::CenterFit)[0], RECT{1, 0, 108, 80}, "CenterFit");
    ExpectRect(Vel::GetDrawModeRects(box, picture, TDrawMode::Center)[0], RECT{23, 16, 87, 64}, "Center");
    // 48 * 110 / 64 = 82.5 rounds up to 83, so the picture runs 3 past the box.
    ExpectRect(Vel::GetDrawModeRects(box, picture, TDrawMode::Fill)[0], RECT{0, 0, 110, 83}, "Fill");
}

TEST(DrawModes, TilesCoverTheBoxRowByRow) {
    const std::vector<RECT> tiles = Vel::GetDrawModeRects(RECT{0, 0, 100, 50}, SIZE{40, 30}, TDrawMode::Tile);
    ASSERT_EQ(tiles.size(), 6u);  // 3 columns (0, 40, 80) x 2 rows (0, 30)
    ExpectRect(tiles[0], RECT{0, 0, 40, 30}, "first");
    // Tiles keep their full size at the edges: this one ends at 120 although the box ends at 100.
    ExpectRect(tiles[2], RECT{80, 0, 120, 30}, "end of the first row");
    ExpectRect(tiles[3], RECT{0, 30, 40, 60}, "second row");
}

TEST(DrawModes, NothingToPlaceForEmptyPicturesOrBoxes) {
    for (TDrawMode mode : {TDrawMode::Fill, TDrawMode::CenterFit, TDrawMode::Tile, TDrawMode::Normal}) {
        EXPECT_TRUE(Vel::GetDrawModeRects(RECT{0, 0, 50, 50}, SIZE{0, 10}, mode).empty());
        EXPECT_TRUE(Vel::GetDrawModeRects(RECT{0, 0, 0, 50}, SIZE{10, 10}, mode).empty());
    }
}

TEST(DrawModes, InflationAndMirroring) {
    const RECT box{0, 0, 100, 100};
    const SIZE picture{50, 50};
    ExpectRect(Vel::PlacePicture(box, picture, TDrawMode::Center, 5, false, false)[0], RECT{20, 20, 80, 80}, "inflated");
    // Mirroring swaps opposite edges, so right - left is -50 here.
    ExpectRect(Vel::PlacePicture(box, picture, TDrawMode::Center, 0, true, false)[0], RECT{75, 25, 25, 75}, "mirrored left-right");
    ExpectRect(Vel::PlacePicture(box, picture, TDrawMode::Center, 0, false, true)[0], RECT{25, 75, 75, 25}, "mirrored top-bottom");
    // The 0 to 50 square first shrinks by 2 on each side to 2 to 48, then both pairs of edges
    // swap.
    ExpectRect(Vel::PlacePicture(box, picture, TDrawMode::Normal, -2, true, true)[0], RECT{48, 48, 2, 2}, "shrunk and mirrored");
}
