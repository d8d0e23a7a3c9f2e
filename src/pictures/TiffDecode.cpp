// TIFF. A picture made small (a thumbnail) is read here through libtiff strip by strip, each
// strip averaged down as it comes: the whole picture is never held, converted nor scaled.
// A reduced copy of the picture, a later page or a SubIFD, is read instead when it is large
// enough. Other layouts (tiles, planes, 16 bits, palettes, CMYK, premultiplied alpha) and
// the whole-size picture go to the toolkit's reader.

#include "pictures/PictureFormats.h"

#include "pictures/BoxShrink.h"
#include "pictures/ThumbLayout.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace kalmora {

namespace {

struct Memory {
    const uint8_t* data;
    toff_t size;
    toff_t at = 0;
};

Memory& memoryOf(thandle_t handle) { return *static_cast<Memory*>(handle); }

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t count)
{
    Memory& m = memoryOf(handle);
    if (count <= 0 || m.at >= m.size)
        return 0;
    const toff_t n = std::min<toff_t>(toff_t(count), m.size - m.at);
    std::memcpy(buffer, m.data + m.at, size_t(n));
    m.at += n;
    return tmsize_t(n);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    Memory& m = memoryOf(handle);
    // Unsigned arithmetic: a step back from the current place wraps to the right offset.
    const toff_t base = whence == SEEK_CUR ? m.at : whence == SEEK_END ? m.size : 0;
    const toff_t to = base + offset;
    if (to > m.size)
        return toff_t(-1);
    m.at = to;
    return to;
}

int closeNothing(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return memoryOf(handle).size; }

int mapMemory(thandle_t handle, void** base, toff_t* size)
{
    *base = const_cast<uint8_t*>(memoryOf(handle).data);
    *size = memoryOf(handle).size;
    return 1;
}

void unmapNothing(thandle_t, void*, toff_t) {}

// libtiff's complaints about damaged files are not ours to print.
int keepQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// The current directory as a page.
TiffPage pageOf(TIFF* tif)
{
    TiffPage page;
    uint32_t width = 0, height = 0, kind = 0;
    uint16_t orientation = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &kind);
    page.width = int(std::min<uint32_t>(width, 1u << 30));
    page.height = int(std::min<uint32_t>(height, 1u << 30));
    page.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    page.reduced = (kind & FILETYPE_REDUCEDIMAGE) != 0;
    return page;
}

// 8-bit samples, chunky, in strips: grey (1 sample), RGB (3) or RGB with straight alpha (4).
// The bytes per pixel, 0 for another layout.
int plainSamples(TIFF* tif)
{
    uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, format = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || bits != 8 || format != SAMPLEFORMAT_UINT
        || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(tif))
        return 0;
    if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1)
        return 1;
    if (photometric != PHOTOMETRIC_RGB)
        return 0;
    if (samples == 3)
        return 3;
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    if (samples == 4 && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras == 1 && kinds
        && kinds[0] == EXTRASAMPLE_UNASSALPHA)
        return 4;
    return 0;
}

// The picture (or its reduced copy) averaged down for the box, upright; null when this file
// is not one we read here.
QImage shrunkTiff(const QByteArray& bytes, int box, QSize* shown)
{
    Memory memory{reinterpret_cast<const uint8_t*>(bytes.constData()), toff_t(bytes.size())};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), keepQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kDecodeLimitBytes));
    std::unique_ptr<TIFF, TiffCloser> file(TIFFClientOpenExt("picture", "r", &memory, readMemory, writeNothing, seekMemory,
                                                             closeNothing, sizeOfMemory, mapMemory, unmapNothing, options.get()));
    TIFF* tif = file.get();
    if (!tif)
        return {};
    const TiffPage whole = pageOf(tif);
    if (!withinDecodeLimit(whole.width, whole.height))
        return {};
    // Reduced copies in SubIFDs of the picture, and on the file's chain of pages.
    std::vector<toff_t> subOffsets;
    uint16_t subCount = 0;
    toff_t* offsets = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &subCount, &offsets) && offsets)
        subOffsets.assign(offsets, offsets + std::min<uint16_t>(subCount, 16));
    std::vector<TiffPage> subPages;
    for (const toff_t offset : subOffsets)
        subPages.push_back(TIFFSetSubDirectory(tif, offset) ? pageOf(tif) : TiffPage{});
    const int sub = smallestReducedCopy(whole, subPages, box);
    TiffPage onChain = whole;
    const int page = reducedTiffPage(bytes, box, &onChain);
    const bool fromSub = sub >= 0 && subPages[size_t(sub)].width < onChain.width;
    if (fromSub ? !TIFFSetSubDirectory(tif, subOffsets[size_t(sub)]) : !TIFFSetDirectory(tif, tdir_t(page)))
        return {};
    const TiffPage read = pageOf(tif);
    const int bytesPerPixel = plainSamples(tif);
    if (bytesPerPixel == 0 || read.width <= 0 || read.height <= 0 || !withinDecodeLimit(read.width, read.height)
        || TIFFScanlineSize(tif) != tmsize_t(read.width) * bytesPerPixel)
        return {};
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, uint32_t(read.height));
    const tmsize_t rowBytes = tmsize_t(read.width) * bytesPerPixel;
    const QSize stored(read.width, read.height);
    const QSize fit = FitWithin(read.width, read.height, box, box).expandedTo(QSize(1, 1));
    BoxShrink shrink(stored, BoxShrink::factorFor(stored, fit), bytesPerPixel == 4);
    std::vector<uint8_t> strip(size_t(rowBytes) * rowsPerStrip);
    for (uint32_t y = 0; y < uint32_t(read.height); y += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, uint32_t(read.height) - y);
        const tmsize_t want = rowBytes * tmsize_t(rows);
        if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), strip.data(), want) != want)
            return {};
        for (uint32_t r = 0; r < rows; ++r)
            shrink.addRow(int(y + r), strip.data() + size_t(r) * size_t(rowBytes), bytesPerPixel);
    }
    *shown = whole.orientation >= 5 ? QSize(whole.height, whole.width) : QSize(whole.width, whole.height);
    return uprightImage(shrink.image(), read.orientation);
}

} // namespace

DecodedPicture decodeTiff(const QByteArray& bytes, const DecodeRequest& request)
{
    if (request.pixels && request.box > 0) {
        QSize shown;
        QImage image = shrunkTiff(bytes, request.box, &shown);
        if (!image.isNull()) {
            DecodedPicture out;
            out.image = std::move(image);
            out.shownSize = shown;
            out.icc = embeddedIccProfile(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            return out;
        }
    }
    return decodeWithToolkit(bytes, request, "tiff");
}

} // namespace kalmora
