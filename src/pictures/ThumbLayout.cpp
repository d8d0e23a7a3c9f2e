#include "pictures/ThumbLayout.h"

#include <algorithm>

namespace kalmora {

QSize FitWithin(int width, int height, int boxWidth, int boxHeight)
{
    const float px = width != 0 ? float(double(boxWidth) / double(width) * 100.0) : 0.0f;
    const float py = height != 0 ? float(double(boxHeight) / double(height) * 100.0) : 0.0f;
    // py wins when it is smaller or when the two cannot be compared (NaN).
    const float p = !(px <= py) ? py : px;
    const int w = int(double(p) * (double(width) / 100.0));
    const int h = int(double(p) * (double(height) / 100.0));
    return {w, h};
}

int thumbPageCapacity(int boxWidth, int boxHeight, int thumbSize)
{
    if (thumbSize <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return 0;
    return (boxHeight / thumbSize) * (boxWidth / thumbSize);
}

ThumbPageRange thumbPageRange(int start, int capacity, int rowCount)
{
    const int last = rowCount - 1;
    int end = std::min(start + capacity - 1, last);
    if (start >= last || start < 0) {
        start = 0;
        // A page restarted at the top holds one page, not the whole list.
        end = std::min(capacity - 1, last);
    }
    return {start, end};
}

int nextThumbPageStart(int start, int capacity, int rowCount)
{
    // With one thumbnail a page the overlap would leave Next standing still.
    const int step = std::max(capacity - 1, 1);
    const int next = start + step;
    return next >= rowCount - 1 ? 0 : next;
}

int backThumbPageStart(int start, int capacity)
{
    const int back = start - capacity - 1;
    return back <= 50 ? 0 : back;
}

QString thumbPageLabel(const ThumbPageRange& page, int rowCount)
{
    return QStringLiteral("Image (%1 to %2) of %3 Images").arg(page.start + 1).arg(page.end + 1).arg(rowCount);
}

ThumbGrid::ThumbGrid(int boxWidth, int boxHeight, int thumbSize)
    : width_(boxWidth), thumb_(thumbSize), panelHeight_(boxHeight + Gap)
{
}

QPoint ThumbGrid::place()
{
    const QPoint at(x_, y_);
    ++placed_;
    x_ += thumb_ + Gap;
    if (x_ >= width_ - thumb_ - Gap) {
        x_ = Gap;
        y_ += thumb_ + Gap;
    }
    panelHeight_ = std::max(panelHeight_, y_ + thumb_ + Gap);
    return at;
}

} // namespace kalmora
