/*
 * Pins down the arithmetic of the thumbnail pages: how a picture is scaled into its box, how many
 * thumbnails a page holds, where each one is placed, and which rows a page shows. The functions
 * are called with plain numbers, and the grid alone keeps state, advancing with every place().
 * Page starts and ends are zero-based rows, while labels count from one.
 */
#include "pictures/ThumbLayout.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kalmora;

TEST(ThumbLayout, FitWithinKeepsProportionsWithSinglePrecisionPercentages)
{
    struct Case { int w, h, bw, bh; QSize expected; };
    // The scale is a percentage and the results are cut to whole pixels: 1000 x 600 gives 14.8
    // percent, so 148 x 88.8 becomes 148 x 88. A zero side gives an empty size, and a very thin
    // picture may lose its short side altogether.
    const Case cases[] = {
        {1000, 600, 148, 148, {148, 88}},
        {50, 50, 148, 148, {148, 148}},     // small pictures are enlarged
        {300, 300, 148, 148, {147, 147}},   // 49.333... rounded down in single precision
        {600, 1000, 148, 148, {88, 148}},
        {0, 300, 148, 148, {0, 0}},
        {300, 0, 148, 148, {0, 0}},
        {0, 0, 148, 148, {0, 0}},
        {4000, 3000, 148, 148, {148, 111}},
        {10000, 1, 148, 148, {148, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitWithin(c.w, c.h, c.bw, c.bh), c.expected) << c.w << "x" << c.h;
}

TEST(ThumbLayout, CapacityIgnoresGaps)
{
    // 955 / 150 gives 6 columns and 578 / 150 gives 3 rows, both rounded down, so 18.
    EXPECT_EQ(thumbPageCapacity(955, 578, 150), 18);
    EXPECT_EQ(thumbPageCapacity(955, 578, 600), 0);   // thumbnail taller than the box
    EXPECT_EQ(thumbPageCapacity(955, 578, 512), 1);
    // A thumbnail size of zero must give no capacity and not a division by zero.
    EXPECT_EQ(thumbPageCapacity(955, 578, 0), 0);
}

TEST(ThumbLayout, GridFillsRowsAndGrowsThePanel)
{
    ThumbGrid grid(955, 578, 150);
    std::vector<QPoint> at;
    for (int i = 0; i < 18; ++i)
        at.push_back(grid.place());
    // Positions start at 5 and step by 155, the thumbnail of 150 plus a gap of 5. A seventh column
    // would start at 935 and end at 1085, beyond the box width of 955.
    const int xs[] = {5, 160, 315, 470, 625, 780};
    const int ys[] = {5, 160, 315};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(at[size_t(i)], QPoint(xs[i % 6], ys[i / 6])) << i;
    // After the last wrap the next row would be at 470: the panel grows past the box.
    EXPECT_EQ(grid.panelHeight(), 625);
}

TEST(ThumbLayout, GridOnEmptyPageKeepsBoxHeight)
{
    const ThumbGrid grid(955, 578, 150);
    // With nothing placed, the height is the box's 578 plus one gap of 5.
    EXPECT_EQ(grid.panelHeight(), 583);
}

TEST(ThumbLayout, FortyPicturesPageThroughAndWrap)
{
    const int capacity = 18, rows = 40;
    int start = 0;
    const char* labels[] = {"Image (1 to 18) of 40 Images", "Image (18 to 35) of 40 Images",
                            "Image (35 to 40) of 40 Images"};
    // Neighbouring pages share a row: the first ends on row 17 and the second starts there, so
    // each step is 17 and not 18.
    const int starts[] = {0, 17, 34};
    for (int page = 0; page < 3; ++page) {
        const ThumbPageRange r = thumbPageRange(start, capacity, rows);
        EXPECT_EQ(r.start, starts[page]);
        EXPECT_EQ(thumbPageLabel(r, rows), QString::fromLatin1(labels[page]));
        start = nextThumbPageStart(r.start, capacity, rows);
    }
    EXPECT_EQ(start, 0);   // Next on the last page returns to the first
}

TEST(ThumbLayout, BackFallsToFirstPageAtFiftyOrLess)
{
    // Back subtracts the capacity plus one, and any result of 50 or less becomes 0. So 70 - 19 =
    // 51 is the smallest start here that stays on a later page.
    EXPECT_EQ(backThumbPageStart(34, 18), 0);   // 34 - 19 = 15
    EXPECT_EQ(backThumbPageStart(69, 18), 0);   // exactly 50
    EXPECT_EQ(backThumbPageStart(70, 18), 51);
    EXPECT_EQ(backThumbPageStart(0, 18), 0);
}

TEST(ThumbLayout, PageRangeEdges)
{
    struct Case { int start, capacity, rows; int eStart, eEnd; const char* label; };
    // The end is inclusive, so an empty page is 0 to -1, which the label turns into 1 to 0.
    const Case cases[] = {
        {0, 18, 0, 0, -1, "Image (1 to 0) of 0 Images"},      // empty list
        {0, 0, 40, 0, -1, "Image (1 to 0) of 40 Images"},     // thumbnail larger than the box
        {-3, 18, 40, 0, 17, "Image (1 to 18) of 40 Images"},  // negative start
        {39, 18, 40, 0, 17, "Image (1 to 18) of 40 Images"},  // start on the last row: first page
        {0, 18, 1, 0, 0, "Image (1 to 1) of 1 Images"},
    };
    for (const Case& c : cases) {
        const ThumbPageRange r = thumbPageRange(c.start, c.capacity, c.rows);
        EXPECT_EQ(r.start, c.eStart) << c.start << " " << c.rows;
        EXPECT_EQ(r.end, c.eEnd) << c.start << " " << c.rows;
        EXPECT_EQ(thumbPageLabel(r, c.rows), QString::fromLatin1(c.label));
    }
}

TEST(ThumbLayout, NextMovesEvenWithOneThumbnailAPage)
{
    // With a capacity of one, sharing a row between pages would leave the start where it was, so
    // it must move on by one. From 3 the next start would be 4, the last of five rows, and that
    // returns to the first page.
    EXPECT_EQ(nextThumbPageStart(0, 1, 5), 1);
    EXPECT_EQ(nextThumbPageStart(3, 1, 5), 0);
}
