#pragma once
// Shrinks a picture by a whole factor while its rows arrive, each factor x factor block
// averaged into one pixel: a reduced picture without first holding the whole one, and one
// pass over the pixels where decoding at full size and scaling afterwards takes two.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

namespace kalmora {

class BoxShrink {
public:
    // The largest whole factor that leaves picture at least as large as fit in both sides.
    static int factorFor(QSize picture, QSize fit);

    BoxShrink(QSize picture, int factor, bool alpha);

    // count pixels of 8-bit grey (bytesPerPixel 1), or R, G, B (and A when bytesPerPixel is 4),
    // from (x, y) on.
    void add(int x, int y, const uint8_t* pixels, int count, int bytesPerPixel);
    // The reduced picture, RGB32 or ARGB32, each side the picture's divided by the factor
    // and rounded up (the last blocks average what they hold).
    // A whole row of the picture, rows given top to bottom: summed down each column first,
    // which vectorises, and across once per block of rows. Not to be mixed with add().
    void addRow(int y, const uint8_t* pixels, int bytesPerPixel);
    QImage image() const;
    QSize size() const { return size_; }
    // Whether every pixel of the picture has been added (once each, as decoders give them).
    bool complete() const { return added_ >= qint64(picture_.width()) * picture_.height(); }
    void clear();

private:
    QSize picture_;
    QSize size_;
    int factor_;
    bool alpha_;
    std::vector<uint32_t> sums_;   // R, G, B, A per reduced pixel
    std::vector<uint32_t> columns_;   // addRow: each sample summed down the rows of a block
    void foldColumns(int y, int bytesPerPixel);
    qint64 added_ = 0;
};

} // namespace kalmora
