/*
 * Averages a picture down by a whole factor, keeping four running 32-bit sums per reduced pixel
 * instead of the pixels themselves. Pixels come in either through add(), which puts a span
 * straight into the block sums, or through addRow(), which first gathers a block's rows in
 * columns_ and folds them into the same sums at the block's last row. image() then divides by the
 * number of pixels each block covers, not the number received, so pixels not yet added count as
 * zero.
 */
#include "pictures/BoxShrink.h"

#include <algorithm>

namespace kalmora {

// Whole division rounds down: 4000 x 3000 into 300 x 300 gives min(13, 10) = 10, and a picture
// smaller than fit gives 0, raised to 1. At the cap a block sums to at most 4096 * 4096 * 255 =
// 4278190080, just under 2^32.
int BoxShrink::factorFor(QSize picture, QSize fit)
{
    if (fit.width() <= 0 || fit.height() <= 0)
        return 1;
    // Capped so that a block's sums stay within 32 bits.
    return std::clamp(std::min(picture.width() / fit.width(), picture.height() / fit.height()), 1, 4096);
}

BoxShrink::BoxShrink(QSize picture, int factor, bool alpha)
    : picture_(picture),
      size_((picture.width() + factor - 1) / factor, (picture.height() + factor - 1) / factor),
      factor_(std::max(1, factor)),
      alpha_(alpha),
      sums_(size_t(std::max(0, size_.width())) * size_t(std::max(0, size_.height())) * 4, 0)
{
}

namespace {

// Walks the row block by block, each block's pixels summed apart: no division nor test per
// pixel, which would cost more than the sums themselves.
template <int BytesPerPixel>
void addSpan(uint32_t* sum, int inBlock, int factor, const uint8_t* pixels, int count, bool alpha)
{
    while (count > 0) {
        // The first block may be entered part-way: with factor 4, inBlock 3 and 6 pixels, the runs
        // are 1, 4 and 1.
        const int n = std::min(factor - inBlock, count);
        uint32_t r = 0, g = 0, b = 0, a = 0;
        for (int i = 0; i < n; ++i, pixels += BytesPerPixel) {
            r += pixels[0];
            if constexpr (BytesPerPixel > 1) {
                g += pixels[1];
                b += pixels[2];
            }
            if constexpr (BytesPerPixel == 4)
                a += pixels[3];
        }
        if constexpr (BytesPerPixel == 1)
            g = b = r;
        sum[0] += r;
        sum[1] += g;
        sum[2] += b;
        if constexpr (BytesPerPixel == 4)
            sum[3] += a;
        else if (alpha)
            sum[3] += 255u * uint32_t(n);
        count -= n;
        inBlock = 0;
        sum += 4;
    }
}

} // namespace

void BoxShrink::add(int x, int y, const uint8_t* pixels, int count, int bytesPerPixel)
{
    if (y < 0 || y >= picture_.height() || x < 0)
        return;
    count = std::min(count, picture_.width() - x);
    if (count <= 0)
        return;
    uint32_t* sum = sums_.data() + (size_t(y / factor_) * size_t(size_.width()) + size_t(x / factor_)) * 4;
    const int inBlock = x % factor_;
    added_ += count;
    switch (bytesPerPixel) {
    case 1:
        addSpan<1>(sum, inBlock, factor_, pixels, count, alpha_);
        break;
    case 3:
        addSpan<3>(sum, inBlock, factor_, pixels, count, alpha_);
        break;
    default:
        addSpan<4>(sum, inBlock, factor_, pixels, count, alpha_);
        break;
    }
}

void BoxShrink::addRow(int y, const uint8_t* pixels, int bytesPerPixel)
{
    if (y < 0 || y >= picture_.height())
        return;
    const size_t samples = size_t(picture_.width()) * size_t(bytesPerPixel);
    if (columns_.size() != samples)
        columns_.assign(samples, 0);
    uint32_t* column = columns_.data();
    for (size_t i = 0; i < samples; ++i)
        column[i] += pixels[i];
    added_ += picture_.width();
    // A block also ends at the picture's last row: with height 10 and factor 4 the folds come
    // after rows 3, 7 and 9, the last holding only 2 rows.
    if ((y + 1) % factor_ == 0 || y + 1 == picture_.height())
        foldColumns(y, bytesPerPixel);
}

void BoxShrink::foldColumns(int y, int bytesPerPixel)
{
    const int rows = y % factor_ + 1;
    uint32_t* sum = sums_.data() + size_t(y / factor_) * size_t(size_.width()) * 4;
    const uint32_t* column = columns_.data();
    for (int x = 0; x < picture_.width(); x += factor_, sum += 4) {
        const int n = std::min(factor_, picture_.width() - x);
        uint32_t r = 0, g = 0, b = 0, a = 0;
        for (int i = 0; i < n; ++i, column += bytesPerPixel) {
            r += column[0];
            if (bytesPerPixel > 1) {
                g += column[1];
                b += column[2];
            }
            if (bytesPerPixel == 4)
                a += column[3];
        }
        if (bytesPerPixel == 1)
            g = b = r;
        sum[0] += r;
        sum[1] += g;
        sum[2] += b;
        // Pixels without an alpha sample count as opaque: 255 for each of the n * rows pixels,
        // which image() averages back to 255.
        sum[3] += bytesPerPixel == 4 ? a : alpha_ ? 255u * uint32_t(n * rows) : 0u;
    }
    std::fill(columns_.begin(), columns_.end(), 0);
}

void BoxShrink::clear()
{
    std::fill(columns_.begin(), columns_.end(), 0);
    std::fill(sums_.begin(), sums_.end(), 0);
    added_ = 0;
}

QImage BoxShrink::image() const
{
    QImage out(size_, alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int ry = 0; ry < size_.height(); ++ry) {
        // Blocks at the bottom and right edges can be cut short: width 10 and factor 4 leave 2
        // columns for the last, so the divisor is worked out per block.
        const int rows = std::min(factor_, picture_.height() - ry * factor_);
        const uint32_t* sum = sums_.data() + size_t(ry) * size_t(size_.width()) * 4;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(ry));
        for (int rx = 0; rx < size_.width(); ++rx, sum += 4) {
            const uint32_t n = uint32_t(rows * std::min(factor_, picture_.width() - rx * factor_));
            // Adding half of n rounds to the nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
            const auto mean = [n](uint32_t s) { return int((s + n / 2) / n); };
            line[rx] = qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), alpha_ ? mean(sum[3]) : 255);
        }
    }
    return out;
}

} // namespace kalmora
