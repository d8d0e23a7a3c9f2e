#include "pictures/BoxShrink.h"

#include <algorithm>

namespace kalmora {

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

void BoxShrink::add(int x, int y, const uint8_t* pixels, int count, int bytesPerPixel)
{
    if (y < 0 || y >= picture_.height() || x < 0)
        return;
    count = std::min(count, picture_.width() - x);
    uint32_t* row = sums_.data() + size_t(y / factor_) * size_t(size_.width()) * 4;
    const bool hasAlpha = bytesPerPixel == 4;
    added_ += qint64(std::max(0, count));
    for (int i = 0; i < count; ++i, pixels += bytesPerPixel) {
        uint32_t* sum = row + size_t((x + i) / factor_) * 4;
        sum[0] += pixels[0];
        sum[1] += pixels[1];
        sum[2] += pixels[2];
        sum[3] += hasAlpha ? pixels[3] : 255;
    }
}

void BoxShrink::clear()
{
    std::fill(sums_.begin(), sums_.end(), 0);
    added_ = 0;
}

QImage BoxShrink::image() const
{
    QImage out(size_, alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int ry = 0; ry < size_.height(); ++ry) {
        const int rows = std::min(factor_, picture_.height() - ry * factor_);
        const uint32_t* sum = sums_.data() + size_t(ry) * size_t(size_.width()) * 4;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(ry));
        for (int rx = 0; rx < size_.width(); ++rx, sum += 4) {
            const uint32_t n = uint32_t(rows * std::min(factor_, picture_.width() - rx * factor_));
            const auto mean = [n](uint32_t s) { return int((s + n / 2) / n); };
            line[rx] = qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), alpha_ ? mean(sum[3]) : 255);
        }
    }
    return out;
}

} // namespace kalmora
