// Camera RAW through LibRaw: the preview the camera embedded for the list, the gallery and
// the thumbnails (a fraction of the cost), the developed sensor data on demand.

#include "pictures/PictureFormats.h"

#include <libraw/libraw.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <memory>

namespace kalmora {

namespace {

DecodedPicture failed(DecodedPicture out, const QString& message)
{
    out.error = message;
    out.undecodable = true;
    return out;
}

// LibRaw's flip: 3 half a turn, 5 a quarter anticlockwise, 6 a quarter clockwise.
QImage turned(const QImage& image, int flip)
{
    switch (flip) {
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 5:
        return image.transformed(QTransform().rotate(270));
    case 6:
        return image.transformed(QTransform().rotate(90));
    default:
        return image;
    }
}

struct ProcessedDeleter {
    void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};

QImage fromProcessed(const libraw_processed_image_t* p)
{
    if (p->type != LIBRAW_IMAGE_BITMAP || p->bits != 8 || (p->colors != 3 && p->colors != 1))
        return {};
    const QImage view(p->data, p->width, p->height, int(p->width) * p->colors,
                      p->colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    return view.convertToFormat(QImage::Format_RGB32);
}

// A RAW's size is that of the picture developed from its sensor data, what the camera says
// the photo is, and what Select by Size and the renamer use; the list, the gallery and the
// thumbnails show the camera's smaller preview of it.
QSize developedSize(const LibRaw& raw)
{
    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    return (sizes.flip & 4) ? QSize(sizes.height, sizes.width) : QSize(sizes.width, sizes.height);
}

} // namespace

Result<QSize> readRawSize(const QString& path)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (raw->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS)
        return pictureFailure(QStringLiteral("Not a camera RAW picture"), path);
    return developedSize(*raw);
}

DecodedPicture decodeRaw(const QByteArray& bytes, const DecodeRequest& request)
{
    DecodedPicture out;
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_bps = 8;
    raw->imgdata.params.max_raw_memory_mb = unsigned(kDecodeLimitBytes >> 20);
    if (raw->open_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size())) != LIBRAW_SUCCESS)
        return failed(out, QStringLiteral("Not a camera RAW picture"));
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    const int flip = sizes.flip;
    if (!withinDecodeLimit(sizes.raw_width, sizes.raw_height, 8) || !withinDecodeLimit(sizes.width, sizes.height, 8))
        return failed(out, QStringLiteral("Picture too large to decode"));
    out.shownSize = developedSize(*raw);
    if (!request.pixels)
        return out;

    if (!request.full && (raw->imgdata.thumbnail.thumb || raw->unpack_thumb() == LIBRAW_SUCCESS)) {
        const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
        QImage preview;
        if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG && withinDecodeLimit(thumb.twidth, thumb.theight)) {
            QByteArray jpeg = QByteArray::fromRawData(thumb.thumb, int(thumb.tlength));
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "jpeg");
            reader.setAutoTransform(false);   // turned by the RAW's own flip below
            const QSize stored = reader.size();
            if (request.box > 0 && stored.isValid() && std::max(stored.width(), stored.height()) > request.box)
                reader.setScaledSize(stored.scaled(request.box, request.box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
            preview = reader.read();
        } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP) {
            int code = 0;
            std::unique_ptr<libraw_processed_image_t, ProcessedDeleter> p(raw->dcraw_make_mem_thumb(&code));
            if (p)
                preview = fromProcessed(p.get());
        }
        if (!preview.isNull()) {
            out.image = turned(preview.convertToFormat(QImage::Format_RGB32), flip);
            return out;
        }
    }
    // No usable preview, or the whole picture asked for: developed from the sensor data,
    // at half size when only a small picture is wanted.
    raw->imgdata.params.half_size = !request.full && request.box > 0
        && std::max(out.shownSize.width(), out.shownSize.height()) / 2 >= request.box;
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return failed(out, QStringLiteral("Damaged camera RAW picture"));
    int code = 0;
    std::unique_ptr<libraw_processed_image_t, ProcessedDeleter> p(raw->dcraw_make_mem_image(&code));
    if (!p)
        return failed(out, QStringLiteral("Damaged camera RAW picture"));
    out.image = fromProcessed(p.get());   // LibRaw has turned it already
    if (out.image.isNull())
        return failed(out, QStringLiteral("Damaged camera RAW picture"));
    return out;
}

} // namespace kalmora
