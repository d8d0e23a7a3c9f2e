#include "pictures/PictureFormats.h"

#include "pictures/BoxShrink.h"
#include "pictures/ColourProfile.h"
#include "pictures/ThumbLayout.h"
#include "pictures/ThumbnailPng.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace kalmora {

namespace {

// Eight-bit PNGs, most photographs and screenshots, unpack through the thumbnail cache's own
// reader (ISA-L's inflate, straight to 32 bits) at a fraction of the toolkit's cost; the
// others, and damaged files, go to the toolkit's reader.
DecodedPicture decodePngPicture(const QByteArray& bytes, const DecodeRequest& request)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const PictureHeader header = readPictureHeader(data, size_t(bytes.size()));
    // A PNG turned by an EXIF chunk (before its data) is left to the toolkit, which turns it.
    const bool turned = bytes.left(std::max<qsizetype>(0, bytes.indexOf("IDAT"))).contains("eXIf");
    if (request.pixels && !turned && header.kind == PictureKind::Png && header.sized
        && withinDecodeLimit(header.width, header.height)) {
        const QSize whole(int(header.width), int(header.height));
        const int factor = request.box > 0
            ? BoxShrink::factorFor(whole, FitWithin(whole.width(), whole.height(), request.box, request.box))
            : 1;
        bool handled = false;
        QImage image = factor > 1 ? decodePngShrunk(QByteArrayView(bytes), factor, &handled) : QImage();
        if (!handled)
            image = decodePng(QByteArrayView(bytes));
        if (!image.isNull()) {
            DecodedPicture out;
            out.shownSize = whole;
            out.icc = embeddedIccProfile(data, size_t(bytes.size()));
            out.image = std::move(image);   // fitted by the caller, in one pass
            return out;
        }
    }
    return decodeWithToolkit(bytes, request, "png");
}
DecodedPicture decodeGif(const QByteArray& b, const DecodeRequest& r) { return decodeWithToolkit(b, r, "gif"); }
DecodedPicture decodeBmp(const QByteArray& b, const DecodeRequest& r) { return decodeWithToolkit(b, r, "bmp"); }

// Smooth scaling of palette and one-bit pictures stays in their own format and dithers;
// 32 bits keep the colours.
QImage toTrueColour(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

} // namespace

bool withinDecodeLimit(qint64 width, qint64 height, int bytesPerPixel)
{
    return width > 0 && height > 0 && width <= (1 << 20) && height <= (1 << 20)
        && width * height * bytesPerPixel <= kDecodeLimitBytes;
}

const std::vector<PictureFormat>& pictureFormats()
{
    // The first five rows give the type texts the list view always had, in their order.
    static const std::vector<PictureFormat> formats = {
        {PictureKind::Jpeg, " .jpeg .jpg .jpe ", "JPEG Image File", decodeJpeg},
        {PictureKind::Png, " .png .mng ", "Portable Network Graphics Image", decodePngPicture},
        {PictureKind::Bmp, " .bmp ", "Windows Bitmap Image Files", decodeBmp},
        {PictureKind::Unknown, " .wmf ", "Windows GDI Meta File", nullptr},
        {PictureKind::Gif, " .gif ", "Compuserve Animated Graphic, (.gif)", decodeGif},
        {PictureKind::Webp, " .webp ", "WebP Image", decodeWebp},
        {PictureKind::Tiff, " .tif .tiff ", "TIFF Image File", decodeTiff},
        {PictureKind::Heif, " .heic .heif ", "HEIF Image (HEIC)", decodeHeif},
        {PictureKind::Avif, " .avif ", "AV1 Image File (AVIF)", decodeHeif},
        {PictureKind::Jxl, " .jxl ", "JPEG XL Image", decodeJxl},
        {PictureKind::Raw, " .dng .cr2 .cr3 .nef .nrw .arw .orf .rw2 .raf .pef .srw ", "Camera RAW Image", decodeRaw},
    };
    return formats;
}

const PictureFormat* formatForExtension(std::string_view extension)
{
    if (extension.size() < 2 || extension.find(' ') != std::string_view::npos)
        return nullptr;
    const std::string word = " " + std::string(extension) + " ";
    for (const PictureFormat& f : pictureFormats())
        if (std::string_view(f.extensions).find(word) != std::string_view::npos)
            // .mng is typed like PNG but has no decoder of ours.
            return extension == ".mng" ? nullptr : &f;
    return nullptr;
}

const PictureFormat* formatForKind(PictureKind kind)
{
    if (kind == PictureKind::Unknown)
        return nullptr;
    for (const PictureFormat& f : pictureFormats())
        if (f.kind == kind)
            return &f;
    return nullptr;
}

namespace {

// A GIF is shown on its logical screen, whatever its size; the toolkit's header reader
// gives another size once the screen is wide or tall or the file is damaged (a 4 x 3
// frame on a 5000 x 3 screen), while its decoder still paints the whole screen. The
// decoder reads any signature, so neither does this look at it.
QSize gifScreenOr(const QByteArray& bytes, const char* format, QSize size)
{
    if (!size.isValid() || qstrcmp(format, "gif") != 0 || bytes.size() < 10)
        return size;
    const auto le16 = [&](int i) { return int(quint8(bytes[i])) | int(quint8(bytes[i + 1])) << 8; };
    const int width = le16(6), height = le16(8);
    return {width ? width : size.width(), height ? height : size.height()};
}

} // namespace

int smallestReducedCopy(const TiffPage& whole, const std::vector<TiffPage>& copies, int box)
{
    if (whole.width <= 0 || whole.height <= 0)
        return -1;
    const QSize fit = FitWithin(whole.width, whole.height, box, box);
    int best = -1;
    for (size_t i = 0; i < copies.size(); ++i) {
        const TiffPage& p = copies[i];
        const double shape = double(p.width) * whole.height - double(p.height) * whole.width;
        const bool sameShape = p.height > 0 && std::abs(shape) <= 0.02 * double(p.height) * whole.width;
        if (p.reduced && sameShape && p.orientation == whole.orientation && p.width < whole.width
            && p.width >= fit.width() && p.height >= fit.height() && (best < 0 || p.width < copies[size_t(best)].width))
            best = int(i);
    }
    return best;
}

int reducedTiffPage(const QByteArray& bytes, int box, TiffPage* chosen)
{
    std::vector<TiffPage> pages = tiffPages(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (pages.size() < 2)
        return 0;
    const TiffPage whole = pages[0];
    pages.erase(pages.begin());
    const int copy = smallestReducedCopy(whole, pages, box);
    if (chosen && copy >= 0)
        *chosen = pages[size_t(copy)];
    return copy + 1;
}

DecodedPicture decodeWithToolkit(const QByteArray& bytes, const DecodeRequest& request, const char* format)
{
    // The readers' default ceiling (128 MB decoded) turns away ordinary camera pictures of
    // 36 megapixels and more; the program's own limit still refuses absurd ones.
    static const bool raised = [] {
        QImageReader::setAllocationLimit(int(kDecodeLimitBytes >> 20));
        return true;
    }();
    (void)raised;
    DecodedPicture out;
    QByteArray data = bytes;   // shared, not copied
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    const QImageIOHandler::Transformations turn = reader.transformation();
    const QSize stored = gifScreenOr(bytes, format, reader.size());
    const auto shown = [&](QSize s) { return (turn & QImageIOHandler::TransformationRotate90) ? s.transposed() : s; };
    if (stored.isValid() && !withinDecodeLimit(stored.width(), stored.height())) {
        out.error = QStringLiteral("Picture too large to decode");
        out.undecodable = true;
        return out;
    }
    out.frames = std::max(1, reader.imageCount());
    if (qstrcmp(format, "tiff") == 0)
        out.frames = 1;   // pages, not frames
    out.icc = embeddedIccProfile(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (!request.pixels && stored.isValid()) {
        out.shownSize = shown(stored);
        return out;
    }
    // Compared as a number: a damaged JPEG makes the toolkit's reader answer with a value
    // outside the enumeration, which is no format we know to keep its colours.
    const int stored32 = static_cast<int>(reader.imageFormat());
    const bool trueColour = stored32 > QImage::Format_Indexed8 && stored32 < QImage::NImageFormats;
    QSize decoded = stored;
    if (request.box > 0 && qstrcmp(format, "tiff") == 0)
        if (const int page = reducedTiffPage(bytes, request.box); page > 0 && reader.jumpToImage(page) && reader.size().isValid())
            decoded = reader.size();
    if (request.box > 0 && decoded.isValid() && trueColour && (decoded.width() > request.box || decoded.height() > request.box))
        // JPEG scales while decoding; the others are decoded whole and scaled by the reader.
        // The reader scales before it turns the picture upright, so the stored sides are fitted.
        reader.setScaledSize(FitWithin(decoded.width(), decoded.height(), request.box, request.box).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        out.error = reader.errorString();
        out.undecodable = true;
        return out;
    }
    out.shownSize = stored.isValid() ? shown(stored) : image.size();
    out.image = toTrueColour(std::move(image));
    out.image.setColorSpace(QColorSpace());
    return out;
}

Outcome pictureFailure(const QString& reason, const QString& path)
{
    return Outcome::failedWith(reason.toStdString(), QFile::encodeName(path).toStdString());
}

QString failureReason(const Outcome& failure) { return QString::fromStdString(failure.message()); }

Result<std::vector<AnimationFrame>> decodeAnimationWebp(const QByteArray& bytes);

Result<std::vector<AnimationFrame>> decodeAnimation(const QByteArray& bytes)
{
    const PictureKind kind = sniffPictureKind(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (kind == PictureKind::Webp)
        return decodeAnimationWebp(bytes);
    if (kind != PictureKind::Gif)
        return pictureFailure(QStringLiteral("Not an animated picture"));
    std::vector<AnimationFrame> frames;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    const QSize size = reader.size();
    // Every frame is kept: the frames together stay within the decode limit.
    const qint64 frameBytes = qint64(std::max(1, size.width())) * std::max(1, size.height()) * 4;
    while (reader.canRead()) {
        if (qint64(frames.size() + 1) * frameBytes > kDecodeLimitBytes)
            break;
        const int delay = reader.nextImageDelay();   // the delay of the frame about to be read
        QImage image = reader.read();
        if (image.isNull())
            break;
        frames.push_back({toTrueColour(std::move(image)), delay > 0 ? delay : 100});
    }
    if (frames.empty())
        return pictureFailure(reader.errorString());
    return frames;
}

} // namespace kalmora
