// HEIC, HEIF and AVIF through libheif: the primary image, with its rotation and mirror
// transforms applied (libheif's default), so its reported size is the shown one.

#include "pictures/PictureFormats.h"

#include "pictures/BoxShrink.h"
#include "pictures/HeifReducedDecoder.h"
#include "pictures/ThumbLayout.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kalmora {

namespace {

struct HeifDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template <typename T>
using HeifPtr = std::unique_ptr<T, HeifDeleter>;

DecodedPicture failed(DecodedPicture out, const char* message)
{
    out.error = QString::fromUtf8(message);
    out.undecodable = true;
    return out;
}

// Shown at a quarter of its size or less, a picture is decoded without the codec's in-loop
// filters (as WebP's are skipped); anything larger by libheif's own exact decoder, or, when
// the caller waits for this picture alone, by our decoder of the same pixels on its threads.
// What our decoders refuse, libheif's may still make something of (a damaged picture).
heif_error decodeFor(const heif_image_handle* handle, int box, int threads, heif_colorspace colorspace,
                     heif_chroma chroma, heif_image** out)
{
    const int longest = std::max(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    const char* ours = box > 0 && longest >= 4 * box ? reducedHeifDecoderId(threads)
                       : threads > 1                 ? threadedHeifDecoderId(threads)
                                                     : nullptr;
    HeifPtr<heif_decoding_options> options(ours ? heif_decoding_options_alloc() : nullptr);
    if (options && options->version >= 4) {
        options->decoder_id = ours;
        const heif_error error = heif_decode_image(handle, out, colorspace, chroma, options.get());
        if (error.code == heif_error_Ok)
            return error;
    }
    return heif_decode_image(handle, out, colorspace, chroma, nullptr);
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

// Each factor x factor block of an 8-bit plane averaged into one sample; size: the result's.
std::vector<uint8_t> shrinkPlane(const uint8_t* plane, int stride, QSize planeSize, int factor, QSize size)
{
    std::vector<uint8_t> out(size_t(size.width()) * size_t(size.height()));
    std::vector<uint32_t> sums(size_t(size.width()));
    for (int y = 0; y < size.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int rows = std::min(factor, planeSize.height() - y * factor);
        for (int r = 0; r < rows; ++r) {
            const uint8_t* row = plane + size_t(y * factor + r) * size_t(stride);
            for (int x = 0; x < size.width(); ++x) {
                const uint8_t* block = row + x * factor;
                uint32_t sum = 0;
                for (int i = 0; i < factor; ++i)
                    sum += block[i];
                sums[size_t(x)] += sum;
            }
        }
        const uint32_t count = uint32_t(factor * rows);
        uint8_t* to = out.data() + size_t(y) * size_t(size.width());
        for (int x = 0; x < size.width(); ++x)
            to[x] = uint8_t((sums[size_t(x)] + count / 2) / count);
    }
    return out;
}

// A picture stored as 8-bit 4:2:0 (as cameras and phones store them) shrunk in its own planes
// and only then turned into RGB: the colour conversion at full size costs as much as a
// sixth of the decode. Null where the picture is stored otherwise.
QImage shrunkFromPlanes(heif_image_handle* handle, int box, int threads)
{
    if (box <= 0 || heif_image_handle_has_alpha_channel(handle) || heif_image_handle_get_luma_bits_per_pixel(handle) != 8
        || heif_image_handle_get_chroma_bits_per_pixel(handle) != 8)
        return {};
    const QSize picture(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    const QSize fit = FitWithin(picture.width(), picture.height(), box, box).expandedTo(QSize(1, 1));
    int factor = BoxShrink::factorFor(picture, fit);
    factor -= factor % 2;   // the chroma planes are shrunk by half of it
    if (factor < 2)
        return {};
    heif_image* decoded = nullptr;
    if (decodeFor(handle, box, threads, heif_colorspace_YCbCr, heif_chroma_420, &decoded).code != heif_error_Ok)
        return {};
    HeifPtr<heif_image> image(decoded);
    if (heif_image_get_chroma_format(decoded) != heif_chroma_420)
        return {};
    int strides[3] = {};
    const uint8_t* planes[3] = {heif_image_get_plane_readonly(decoded, heif_channel_Y, &strides[0]),
                                heif_image_get_plane_readonly(decoded, heif_channel_Cb, &strides[1]),
                                heif_image_get_plane_readonly(decoded, heif_channel_Cr, &strides[2])};
    const QSize luma(heif_image_get_width(decoded, heif_channel_Y), heif_image_get_height(decoded, heif_channel_Y));
    const QSize chroma(heif_image_get_width(decoded, heif_channel_Cb), heif_image_get_height(decoded, heif_channel_Cb));
    if (!planes[0] || !planes[1] || !planes[2] || luma.width() < factor || luma.height() < factor
        || chroma.width() * 2 < luma.width() || chroma.height() * 2 < luma.height())
        return {};
    const QSize size(luma.width() / factor, luma.height() / factor);
    const std::vector<uint8_t> y = shrinkPlane(planes[0], strides[0], luma, factor, size);
    const std::vector<uint8_t> cb = shrinkPlane(planes[1], strides[1], chroma, factor / 2, size);
    const std::vector<uint8_t> cr = shrinkPlane(planes[2], strides[2], chroma, factor / 2, size);

    // The matrix and range the picture says (libheif's own defaults where it says none).
    double kr = 0.299, kb = 0.114;
    bool full = true;
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_get_nclx_color_profile(decoded, &nclx).code == heif_error_Ok && nclx) {
        switch (nclx->matrix_coefficients) {
        case heif_matrix_coefficients_ITU_R_BT_709_5: kr = 0.2126, kb = 0.0722; break;
        case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance: kr = 0.2627, kb = 0.0593; break;
        default: break;
        }
        full = nclx->full_range_flag != 0;
        heif_nclx_color_profile_free(nclx);
    }
    const double kg = 1 - kr - kb;
    const double yScale = full ? 1.0 : 255.0 / 219.0, cScale = full ? 1.0 : 255.0 / 224.0;
    const double yOffset = full ? 0 : 16;
    const double rCr = 2 * (1 - kr) * cScale, bCb = 2 * (1 - kb) * cScale;
    const double gCb = 2 * kb * (1 - kb) / kg * cScale, gCr = 2 * kr * (1 - kr) / kg * cScale;
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const auto clamp = [](double v) { return int(std::clamp(v + 0.5, 0.0, 255.0)); };
    for (int row = 0; row < size.height(); ++row) {
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(row));
        const size_t at = size_t(row) * size_t(size.width());
        for (int x = 0; x < size.width(); ++x) {
            const double l = (y[at + size_t(x)] - yOffset) * yScale;
            const double b = cb[at + size_t(x)] - 128.0, r = cr[at + size_t(x)] - 128.0;
            to[x] = qRgb(clamp(l + rCr * r), clamp(l - gCb * b - gCr * r), clamp(l + bCb * b));
        }
    }
    return out;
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
    if (!thumb) {
        out.image = shrunkFromPlanes(handle, request.box, request.threads);
        if (!out.image.isNull())
            return out;
    }
    const bool alpha = heif_image_handle_has_alpha_channel(source);
    heif_image* decoded = nullptr;
    error = decodeFor(source, request.box, request.threads, heif_colorspace_RGB,
                      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &decoded);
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
