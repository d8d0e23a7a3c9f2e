// HEIC, HEIF and AVIF through libheif: the primary image, with its rotation and mirror
// transforms applied (libheif's default), so its reported size is the shown one.

#include "pictures/PictureFormats.h"

#include "pictures/BoxShrink.h"
#include "pictures/ThumbLayout.h"

#include <libheif/heif.h>

#include <memory>

namespace kalmora {

namespace {

struct HeifDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
};
template <typename T>
using HeifPtr = std::unique_ptr<T, HeifDeleter>;

DecodedPicture failed(DecodedPicture out, const char* message)
{
    out.error = QString::fromUtf8(message);
    out.undecodable = true;
    return out;
}

// An embedded thumbnail at least as large as the fitted picture spares the whole decode.
HeifPtr<heif_image_handle> thumbnailFor(heif_image_handle* primary, int box, QSize shown)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (box <= 0 || count <= 0 || count > 16)
        return nullptr;
    heif_item_id ids[16];
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, count);
    const int need = std::min(box, std::max(shown.width(), shown.height()));
    HeifPtr<heif_image_handle> best;
    for (int i = 0; i < count; ++i) {
        heif_image_handle* handle = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[i], &handle).code != heif_error_Ok)
            continue;
        HeifPtr<heif_image_handle> thumb(handle);
        const int w = heif_image_handle_get_width(handle), h = heif_image_handle_get_height(handle);
        // Same shape as the picture (a thumbnail may lack the turn), large enough.
        const bool sameShape = (w >= h) == (shown.width() >= shown.height());
        if (sameShape && std::max(w, h) >= need
            && (!best || w < heif_image_handle_get_width(best.get())))
            best = std::move(thumb);
    }
    return best;
}

} // namespace

DecodedPicture decodeHeif(const QByteArray& bytes, const DecodeRequest& request)
{
    DecodedPicture out;
    HeifPtr<heif_context> context(heif_context_alloc());
    if (!context)
        return failed(out, "Out of memory");
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok)
        return failed(out, error.message);
    heif_image_handle* handle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &handle);
    if (error.code != heif_error_Ok)
        return failed(out, error.message);
    HeifPtr<heif_image_handle> primary(handle);
    const int width = heif_image_handle_get_width(handle), height = heif_image_handle_get_height(handle);
    out.shownSize = QSize(width, height);
    if (!withinDecodeLimit(width, height))
        return failed(out, "Picture too large to decode");
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0 && iccSize < (size_t(16) << 20)) {
        out.icc.resize(iccSize);
        if (heif_image_handle_get_raw_color_profile(handle, out.icc.data()).code != heif_error_Ok)
            out.icc.clear();
    }
    if (!request.pixels)
        return out;

    HeifPtr<heif_image_handle> thumb = thumbnailFor(handle, request.box, out.shownSize);
    heif_image_handle* source = thumb ? thumb.get() : handle;
    const bool alpha = heif_image_handle_has_alpha_channel(source);
    heif_image* decoded = nullptr;
    error = heif_decode_image(source, &decoded, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    if (error.code != heif_error_Ok)
        return failed(out, error.message);
    HeifPtr<heif_image> image(decoded);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0)
        return failed(out, "Damaged HEIF picture");
    // libheif 1.15 decodes at full size only: a small picture is averaged down straight from
    // its buffer, without a full-size copy of our own.
    if (request.box > 0) {
        const QSize fit = FitWithin(w, h, request.box, request.box).expandedTo(QSize(1, 1));
        const int factor = BoxShrink::factorFor(QSize(w, h), fit);
        if (factor >= 2) {
            BoxShrink shrink(QSize(w, h), factor, alpha);
            for (int y = 0; y < h; ++y)
                shrink.addRow(y, plane + size_t(y) * size_t(stride), alpha ? 4 : 3);
            out.image = shrink.image();
            if (out.image.isNull())
                return failed(out, "Out of memory");
            return out;
        }
    }
    // The buffer belongs to libheif: copied into a picture of our own as it is converted.
    const QImage view(plane, w, h, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    out.image = view.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.image.isNull())
        return failed(out, "Out of memory");
    return out;
}

} // namespace kalmora
