/*
 * Registers two HEVC and AV1 decoders with libheif, which run the same code under a different
 * Mode. The functions at the end note the calling thread's thread count, register the plugins on
 * first use and return a plugin's name. Given that name, libheif makes a Decoder, which takes up
 * the count, fills it through pushData and calls decodeImage, which picks libde265 or dav1d. Both
 * paths describe the codec's picture as Planes, and toHeifImage copies these into a heif_image
 * before the codec's memory goes. The name must be asked for on the decoding thread, before the
 * decode.
 */
#include "pictures/HeifReducedDecoder.h"

#include "pictures/PictureFormats.h"

#include <dav1d/dav1d.h>
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kalmora {

namespace {

// Serves both as the plugin's id and as the name handed to callers, so the two cannot drift apart.
constexpr const char* kId = "kalmora-reduced";
constexpr const char* kThreadedId = "kalmora-threaded";
// Far below libheif's own decoders (100 and more): never chosen unless asked for by name.
constexpr int kPriority = 1;
// The compressed data of one item; a file is read whole before it gets here, so this only
// bounds what a damaged file can make us copy.
constexpr size_t kMaxData = size_t(kDecodeLimitBytes);

// Whether supports offers a codec. Both are set in registered() before the plugins are, so libheif
// meets them with their final values.
bool g_hevc = false, g_av1 = false;

// The error keeps the pointer, not the text, so message must outlive it; the callers here pass
// literals.
heif_error failure(heif_error_code code, heif_suberror_code sub, const char* message)
{
    return heif_error{code, sub, message};
}
heif_error damaged(const char* message) { return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message); }
heif_error ok() { return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"}; }

// How a decode goes: the reduced one skips the in-loop filters; the whole one keeps them and
// may spread over threads.
struct Mode {
    bool filters = false;
    int threads = 1;
};

// Written by the two name functions and read when libheif makes a decoder. Both names share it, so
// the later call on a thread sets the count for either.
thread_local int t_threads = 1;

// The state of one decode: pushData appends to data, decodeImage reads it, freeDecoder deletes the
// whole.
struct Decoder {
    std::vector<uint8_t> data;
    Mode mode;
};

// A view of one plane in the codec's memory, which must stay alive while this is used. The stride
// is in bytes, width and height in samples.
struct Plane {
    const uint8_t* data = nullptr;
    ptrdiff_t stride = 0;
    int width = 0, height = 0, bits = 8;
};

// The codec's planes copied into a heif_image of libheif's (samples over 8 bits take two bytes
// in both). planes: Y, or Y, Cb, Cr.
heif_error toHeifImage(heif_chroma chroma, const Plane* planes, int count, heif_image** out)
{
    const Plane& luma = planes[0];
    // Checked before libheif is asked for memory, since the sides come from the coded data.
    if (luma.width <= 0 || luma.height <= 0 || !withinDecodeLimit(luma.width, luma.height))
        return failure(heif_error_Memory_allocation_error, heif_suberror_Security_limit_exceeded, "Picture too large to decode");
    heif_image* image = nullptr;
    heif_error error = heif_image_create(luma.width, luma.height, heif_colorspace_YCbCr, chroma, &image);
    if (error.code != heif_error_Ok)
        return error;
    static const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < count; ++c) {
        const Plane& p = planes[c];
        // No plane may exceed the luma's sides, which are the ones checked against the limit; over
        // 16 bits a sample would not fit its two bytes.
        if (!p.data || p.width <= 0 || p.height <= 0 || p.width > luma.width || p.height > luma.height || p.bits < 1
            || p.bits > 16) {
            heif_image_release(image);
            return damaged("Damaged picture data");
        }
        // A row 101 samples wide takes 101 bytes at 8 bits and 202 at 10.
        const size_t rowBytes = size_t(p.width) * (p.bits > 8 ? 2 : 1);
        // Compared as signed numbers, so that a negative stride is refused too instead of turning
        // into a huge unsigned one.
        if (p.stride < ptrdiff_t(rowBytes)) {
            heif_image_release(image);
            return damaged("Damaged picture data");
        }
        error = heif_image_add_plane(image, channels[c], p.width, p.height, p.bits);
        int stride = 0;
        uint8_t* to = error.code == heif_error_Ok ? heif_image_get_plane(image, channels[c], &stride) : nullptr;
        // The image is still ours here, so it is released before leaving; error keeps libheif's
        // own reason when adding the plane was what failed.
        if (!to || size_t(stride) < rowBytes) {
            heif_image_release(image);
            return error.code != heif_error_Ok ? error : damaged("Damaged picture data");
        }
        // Copied row by row, as the two strides may differ in padding.
        for (int y = 0; y < p.height; ++y)
            std::memcpy(to + size_t(y) * size_t(stride), p.data + ptrdiff_t(y) * p.stride, rowBytes);
    }
    *out = image;
    return ok();
}

// Best effort: without memory for the profile the picture is still delivered, just without its
// colour description.
void setNclx(heif_image* image, int primaries, int transfer, int matrix, bool fullRange)
{
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx)
        return;
    // Values the library does not know keep its defaults.
    heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, uint16_t(transfer));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(matrix));
    nclx->full_range_flag = fullRange ? 1 : 0;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
}

// HEVC as libheif hands it over: NAL units, each after its size in four big-endian bytes,
// the parameter sets first.
heif_error decodeHevc(const std::vector<uint8_t>& data, Mode mode, heif_image** out)
{
    // Owns the decoded picture as well, so the planes have to be copied out before this function
    // returns.
    std::unique_ptr<de265_decoder_context, de265_error (*)(de265_decoder_context*)> context(de265_new_decoder(),
                                                                                           de265_free_decoder);
    if (!context)
        return failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory");
    if (!mode.filters) {
        de265_set_parameter_bool(context.get(), DE265_DECODER_PARAM_DISABLE_DEBLOCKING, 1);
        de265_set_parameter_bool(context.get(), DE265_DECODER_PARAM_DISABLE_SAO, 1);
    }
    // Rows of a picture coded for parallel decoding (as encoders write them by default) go to
    // the threads; other pictures decode on one as before.
    if (mode.threads > 1 && !de265_isOK(de265_start_worker_threads(context.get(), mode.threads)))
        return failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory");
    // Stays at or below data.size(), so the subtractions below cannot wrap. For 00 00 00 05 and
    // five bytes more, size is 5 and at goes from 0 to 4 to 9.
    size_t at = 0;
    while (data.size() - at >= 4) {
        const size_t size = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
        at += 4;
        // Compared with what is left, not as at + size, which could overflow. The second bound is
        // for the int that de265_push_NAL takes.
        if (size > data.size() - at || size > size_t(INT32_MAX))
            return damaged("Truncated HEVC data");
        if (!de265_isOK(de265_push_NAL(context.get(), data.data() + at, int(size), 0, nullptr)))
            return damaged("Damaged HEVC data");
        at += size;
    }
    // One to three bytes left over are a size field cut short.
    if (at != data.size())
        return damaged("Truncated HEVC data");
    // Tells libde265 that no more input comes, so that it does not hold back the last picture
    // waiting for some.
    if (!de265_isOK(de265_flush_data(context.get())))
        return damaged("Damaged HEVC data");
    int more = 1;
    const de265_image* picture = nullptr;
    // Stops at the first picture. Clearing more before the call ends the loop unless libde265 asks
    // to go on.
    while (more && !picture) {
        more = 0;
        if (!de265_isOK(de265_decode(context.get(), &more)))
            break;
        picture = de265_get_next_picture(context.get());
    }
    if (!picture)
        return damaged("The HEVC data holds no picture");
    heif_chroma chroma;
    switch (de265_get_chroma_format(picture)) {
    case de265_chroma_mono: chroma = heif_chroma_monochrome; break;
    case de265_chroma_420: chroma = heif_chroma_420; break;
    case de265_chroma_422: chroma = heif_chroma_422; break;
    case de265_chroma_444: chroma = heif_chroma_444; break;
    default: return damaged("Unknown HEVC chroma format");
    }
    const int count = chroma == heif_chroma_monochrome ? 1 : 3;
    Plane planes[3];
    for (int c = 0; c < count; ++c) {
        int stride = 0;
        planes[c].data = de265_get_image_plane(picture, c, &stride);
        planes[c].stride = stride;
        planes[c].width = de265_get_image_width(picture, c);
        planes[c].height = de265_get_image_height(picture, c);
        planes[c].bits = de265_get_bits_per_pixel(picture, c);
    }
    const heif_error error = toHeifImage(chroma, planes, count, out);
    if (error.code == heif_error_Ok)
        setNclx(*out, de265_get_image_colour_primaries(picture), de265_get_image_transfer_characteristics(picture),
                de265_get_image_matrix_coefficients(picture), de265_get_image_full_range_flag(picture) != 0);
    return error;
}

void quiet(void*, const char*, va_list) {}
// Called when dav1d lets go of the wrapped input. It frees nothing, because the bytes belong to
// the Decoder's buffer.
void keep(const uint8_t*, void*) {}

// AV1 as libheif hands it over: the OBUs of the configuration and of the item.
heif_error decodeAv1(const std::vector<uint8_t>& data, Mode mode, heif_image** out)
{
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    // Nought would let dav1d choose the number of threads by the machine's cores.
    settings.n_threads = std::max(1, mode.threads);
    // One frame at a time: a still gains nothing from frames decoded ahead, and its picture comes
    // out without waiting for later ones.
    settings.max_frame_delay = 1;
    if (!mode.filters) {
        settings.apply_grain = 0;
        settings.inloop_filters = DAV1D_INLOOPFILTER_NONE;
    }
    settings.all_layers = 0;
    // dav1d counts this in pixels, hence the division by four bytes a pixel; it refuses a larger
    // frame itself, ahead of the check in toHeifImage.
    settings.frame_size_limit = unsigned(kDecodeLimitBytes / 4);
    settings.logger.callback = quiet;
    Dav1dContext* raw = nullptr;
    if (dav1d_open(&raw, &settings) < 0 || !raw)
        return failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory");
    // Holds the address of raw, as dav1d_close wants it. Declared before held, so the picture is
    // released first and the context closed after it.
    std::unique_ptr<Dav1dContext*, void (*)(Dav1dContext**)> context(&raw, dav1d_close);
    Dav1dData input{};
    if (dav1d_data_wrap(&input, data.data(), data.size(), keep, nullptr) < 0)
        return damaged("Damaged AV1 data");
    Dav1dPicture picture{};
    bool got = false;
    // dav1d may take part of the input and leave the rest in input for the next round. EAGAIN from
    // sending means a picture must be fetched first; from fetching, that more data is needed,
    // which is hopeless once input is empty. The round count bounds the loop on odd data.
    for (int rounds = 0; rounds < 1024 && !got; ++rounds) {
        if (input.sz > 0) {
            const int sent = dav1d_send_data(raw, &input);
            if (sent < 0 && sent != DAV1D_ERR(EAGAIN))
                break;
        }
        const int result = dav1d_get_picture(raw, &picture);
        if (result == 0)
            got = true;
        else if (result != DAV1D_ERR(EAGAIN) || input.sz == 0)
            break;
    }
    // Done before the check below, so that unsent input is let go on failure too.
    dav1d_data_unref(&input);
    if (!got)
        return damaged("Damaged AV1 data");
    std::unique_ptr<Dav1dPicture, void (*)(Dav1dPicture*)> held(&picture, dav1d_picture_unref);
    const int w = picture.p.w, h = picture.p.h;
    heif_chroma chroma;
    // Halved sides round up: a luma 101 wide has 51 chroma samples a row. 4:2:2 halves the width
    // alone, 4:4:4 neither.
    int cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (picture.p.layout) {
    case DAV1D_PIXEL_LAYOUT_I400: chroma = heif_chroma_monochrome; break;
    case DAV1D_PIXEL_LAYOUT_I420: chroma = heif_chroma_420; break;
    case DAV1D_PIXEL_LAYOUT_I422: chroma = heif_chroma_422, ch = h; break;
    case DAV1D_PIXEL_LAYOUT_I444: chroma = heif_chroma_444, cw = w, ch = h; break;
    default: return damaged("Unknown AV1 chroma format");
    }
    const int count = chroma == heif_chroma_monochrome ? 1 : 3;
    Plane planes[3];
    for (int c = 0; c < count; ++c) {
        planes[c].data = static_cast<const uint8_t*>(picture.data[c]);
        // Cb and Cr share the second stride.
        planes[c].stride = picture.stride[c == 0 ? 0 : 1];
        planes[c].width = c == 0 ? w : cw;
        planes[c].height = c == 0 ? h : ch;
        planes[c].bits = picture.p.bpc;
    }
    const heif_error error = toHeifImage(chroma, planes, count, out);
    if (error.code == heif_error_Ok && picture.seq_hdr)
        setNclx(*out, picture.seq_hdr->pri, picture.seq_hdr->trc, picture.seq_hdr->mtrx, picture.seq_hdr->color_range != 0);
    return error;
}

const char* pluginName() { return "Kalmora reduced-size HEVC and AV1"; }
const char* threadedPluginName() { return "Kalmora threaded HEVC and AV1"; }

int supports(heif_compression_format format)
{
    if (format == heif_compression_HEVC)
        return g_hevc ? kPriority : 0;
    if (format == heif_compression_AV1)
        return g_av1 ? kPriority : 0;
    return 0;
}

// Lack of memory comes back as an error code with *decoder null, so no exception has to cross
// libheif's C interface.
heif_error newDecoder(Mode mode, void** decoder)
{
    auto* made = new (std::nothrow) Decoder;
    if (made)
        made->mode = mode;
    *decoder = made;
    return made ? ok() : failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory");
}
// libheif makes the decoder on the thread that asked for the decode.
heif_error newReducedDecoder(void** decoder) { return newDecoder(Mode{false, std::clamp(t_threads, 1, 16)}, decoder); }
// The clamp makes 0 threads 1 and 40 threads 16.
heif_error newThreadedDecoder(void** decoder) { return newDecoder(Mode{true, std::clamp(t_threads, 1, 16)}, decoder); }

void freeDecoder(void* decoder) { delete static_cast<Decoder*>(decoder); }

// May be called several times for one picture; the pieces are joined in order. The buffer never
// passes kMaxData, so the subtraction cannot wrap.
heif_error pushData(void* decoder, const void* data, size_t size)
{
    auto& buffer = static_cast<Decoder*>(decoder)->data;
    if (size > kMaxData - buffer.size())
        return failure(heif_error_Memory_allocation_error, heif_suberror_Security_limit_exceeded, "Picture data too large");
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer.insert(buffer.end(), bytes, bytes + size);
    return ok();
}

// One decoder serves both codecs, as libheif names one per decode whatever the item's codec:
// the data tells them apart. HEVC's starts with a NAL size whose first byte is nought for any
// NAL under 16 MB; an AV1 OBU header of type nought does not exist.
heif_error decodeImage(void* decoder, heif_image** out)
{
    *out = nullptr;
    // For example, 00 00 00 18 opens a NAL of 24 bytes and goes to decodeHevc, while 0A, the
    // header of an AV1 sequence OBU, goes to decodeAv1.
    const Decoder& d = *static_cast<Decoder*>(decoder);
    if (d.data.empty())
        return damaged("No picture data");
    return d.data[0] == 0 ? decodeHevc(d.data, d.mode, out) : decodeAv1(d.data, d.mode, out);
}

// The strictness asked for is ignored: damaged data is treated the same either way.
void setStrict(void*, int) {}

// Filled by position, so the order must follow libheif's struct. libheif keeps the pointer, hence
// an object that lasts as long as the program.
const heif_decoder_plugin kPlugin = {
    3, pluginName, nullptr, nullptr, supports, newReducedDecoder, freeDecoder, pushData, decodeImage, setStrict, kId,
};
const heif_decoder_plugin kThreadedPlugin = {
    3, threadedPluginName, nullptr, nullptr, supports, newThreadedDecoder, freeDecoder, pushData, decodeImage, setStrict,
    kThreadedId,
};

bool hasDecoder(heif_compression_format format)
{
    const heif_decoder_descriptor* found[1] = {};
    return heif_get_decoder_descriptors(format, found, 1) > 0;
}

} // namespace

namespace {
struct Registered {
    bool reduced = false, threaded = false;
};
const Registered& registered()
{
    // A static local is initialised once even when threads race here; the others wait until the
    // plugins are in place.
    static const Registered once = [] {
        // Only beside a decoder of libheif's own for the codec, so that ours, however low its
        // priority, is never the one a decode falls to unasked.
        g_hevc = hasDecoder(heif_compression_HEVC);
        g_av1 = hasDecoder(heif_compression_AV1);
        Registered r;
        r.reduced = heif_register_decoder_plugin(&kPlugin).code == heif_error_Ok;
        r.threaded = heif_register_decoder_plugin(&kThreadedPlugin).code == heif_error_Ok;
        return r;
    }();
    return once;
}
} // namespace

const char* reducedHeifDecoderId(int threads)
{
    // Stored on every call, not just the registering one, so a later decode can use another count.
    t_threads = threads;
    return registered().reduced ? kId : nullptr;
}

const char* threadedHeifDecoderId(int threads)
{
    t_threads = threads;
    return registered().threaded ? kThreadedId : nullptr;
}

} // namespace kalmora
