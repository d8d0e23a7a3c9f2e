#pragma once
// Thumbnail page arithmetic: fitting, page capacity, grid positions and paging.
// No widgets here, so all of it is checked without a window.

#include <QPoint>
#include <QSize>
#include <QString>

namespace kalmora {

// The largest size with the picture's proportions that fits the box. The
// percentages are kept in single precision on purpose: 300 x 300 in 148 x 148
// gives 147 x 147, and thumbnails elsewhere were made with that rule.
QSize FitWithin(int width, int height, int boxWidth, int boxHeight);

// Thumbnails that fit a page of the scroll box (gaps not counted).
int thumbPageCapacity(int boxWidth, int boxHeight, int thumbSize);

// First and last FileList index of the page that begins at start.
struct ThumbPageRange {
    int start = 0;
    int end = -1;   // below start for an empty page
    int count() const { return end >= start ? end - start + 1 : 0; }
};
ThumbPageRange thumbPageRange(int start, int capacity, int rowCount);

// Page starts after Next and Back. The last thumbnail of a page is the first of
// the next one; both fall back to the first page at the ends.
int nextThumbPageStart(int start, int capacity, int rowCount);
int backThumbPageStart(int start, int capacity);

// "Image (a to b) of N Images" for the page.
QString thumbPageLabel(const ThumbPageRange& page, int rowCount);

// Places thumbnails left to right in rows with 5-pixel gaps and tracks the
// height the page panel needs.
class ThumbGrid {
public:
    static constexpr int Gap = 5;
    ThumbGrid(int boxWidth, int boxHeight, int thumbSize);

    QPoint place();                           // position of the next thumbnail
    int panelHeight() const { return panelHeight_; }
    int placed() const { return placed_; }

private:
    int width_, thumb_;
    int x_ = Gap, y_ = Gap;
    int panelHeight_;
    int placed_ = 0;
};

} // namespace kalmora
