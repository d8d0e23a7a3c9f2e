#include "pictures/PictureReader.h"

#include "foundation/FileDescriptor.h"
#include "pictures/ColourProfile.h"
#include "pictures/FileTypes.h"
#include "pictures/ThumbLayout.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>

namespace kalmora {

namespace {

// Larger files are no pictures we could show within the decode limit.
constexpr qint64 kMaxFileBytes = kDecodeLimitBytes;

// A picture file's bytes and the decoder chosen for them.
struct Source {
    QByteArray bytes;
    const PictureFormat* format = nullptr;   // else the toolkit's reader
    QByteArray toolkitFormat;                // empty: the toolkit guesses from the content
    PictureHeader header;

    DecodedPicture decode(const DecodeRequest& request) const
    {
        if (format)
            return format->decode(bytes, request);
        return decodeWithToolkit(bytes, request, toolkitFormat.constData());
    }
    QString typeText() const
    {
        if (format)
            return QString::fromLatin1(format->typeText);
        return QString::fromStdString(FileTypeDescription("." + toolkitFormat.toStdString()));
    }
};

// The decoder follows the extension; one we have no decoder for fails up front rather
// than being guessed from the content. A file whose content is another known format than
// its extension says is decoded by its content. The file is opened without blocking and
// only when it is a regular file: a FIFO or a device named like a picture must not hang us.
// limit: how many bytes to read (the header reader needs the first ones only).
Outcome openSource(const QString& path, Source& source, qint64 limit = kMaxFileBytes)
{
    const std::string extension = LowerAscii(ExtractFileExt(QFile::encodeName(path).toStdString()));
    if (!extension.empty()) {
        source.format = formatForExtension(extension);
        if (source.format && !source.format->decode)
            return pictureFailure(QStringLiteral("Unknown picture extension"), path);
        if (!source.format) {
            static const QList<QByteArray> toolkit = QImageReader::supportedImageFormats();
            source.toolkitFormat = QByteArray::fromStdString(extension.substr(1));
            if (!toolkit.contains(source.toolkitFormat))
                return pictureFailure(QStringLiteral("Unknown picture extension"), path);
        }
    }
    Result<UniqueFd> fd = OpenRegularFileForReading(QFile::encodeName(path).toStdString());
    QFile file;
    if (!fd || !file.open(fd.value().get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return pictureFailure(QStringLiteral("Cannot open file %1").arg(path), path);
    fd.value().release();   // the QFile closes it now
    const qint64 size = file.size();
    if (limit == kMaxFileBytes && size > kMaxFileBytes)
        return pictureFailure(QStringLiteral("Picture too large to decode"), path);
    // Read up to what the file holds: asking for the limit itself would reserve it first.
    source.bytes = file.read(std::min(limit, std::max<qint64>(size, 0)));
    source.header = readPictureHeader(reinterpret_cast<const uint8_t*>(source.bytes.constData()), size_t(source.bytes.size()));
    const PictureKind kind = source.header.kind;
    const PictureFormat* byContent = formatForKind(kind);
    // Camera RAW files are mostly TIFF inside: their extension says more than the content.
    const bool rawAsTiff = source.format && source.format->kind == PictureKind::Raw && kind == PictureKind::Tiff;
    if (byContent && byContent != source.format && !rawAsTiff) {
        source.format = byContent;
        source.toolkitFormat.clear();
    }
    return {};
}

DecodedPicture decodeFile(const QString& path, const DecodeRequest& request)
{
    Source source;
    DecodedPicture out;
    if (const Outcome opened = openSource(path, source); !opened) {
        out.error = failureReason(opened);
        return out;
    }
    out = source.decode(request);
    if (!out.image.isNull() && !out.icc.empty())
        convertToSrgb(out.image, out.icc);
    return out;
}

} // namespace

Result<QSize> readPictureSize(const QString& path)
{
    Source source;
    if (Outcome opened = openSource(path, source, 512 * 1024); !opened)
        return opened;
    // The header alone, where this file's format keeps its size there.
    const PictureHeader& h = source.header;
    const PictureKind kind = source.format ? source.format->kind : PictureKind::Unknown;
    if (h.sized && kind == h.kind && h.kind != PictureKind::Raw)
        return QSize(h.shownWidth(), h.shownHeight());
    DecodeRequest request;
    request.pixels = false;
    // LibRaw reads what it needs of the file itself; libjxl's header is in the first bytes.
    if (kind == PictureKind::Raw) {
        const QSize size = readRawSize(path).valueOr(QSize());
        if (size.isValid() && !size.isEmpty())
            return size;
    } else if (kind == PictureKind::Jxl) {
        const DecodedPicture picture = source.decode(request);
        if (!picture.shownSize.isEmpty())
            return picture.shownSize;
    }
    if (Outcome opened = openSource(path, source); !opened)
        return opened;
    DecodedPicture picture = source.decode(request);
    if (!picture.shownSize.isValid() || picture.shownSize.isEmpty()) {
        request.pixels = true;   // a format that keeps no size in its header
        picture = source.decode(request);
    }
    if (picture.shownSize.isEmpty())
        return pictureFailure(picture.error, path);
    return picture.shownSize;
}

Result<QImage> loadPicture(const QString& path, PictureDetail detail)
{
    DecodeRequest request;
    request.full = detail == PictureDetail::Full;
    DecodedPicture picture = decodeFile(path, request);
    if (picture.image.isNull())
        return pictureFailure(picture.error, path);
    return std::move(picture.image);
}

FittedPicture loadPictureWithin(const QString& path, int box)
{
    return loadPictureWithin(path, QSize(box, box));
}

FittedPicture loadPictureWithin(const QString& path, QSize box, int threads)
{
    box = box.expandedTo(QSize(1, 1));
    FittedPicture out;
    Source source;
    if (const Outcome opened = openSource(path, source); !opened) {
        out.error = failureReason(opened);
        return out;
    }
    DecodeRequest request;
    request.box = std::max(box.width(), box.height());
    request.threads = threads;
    // The decoders fit into a square: where the header tells the picture's shape, the square
    // is that of the fitted picture's longer side, so a wide box does not make a reduced
    // decode larger than it needs to be.
    const PictureHeader& h = source.header;
    if (h.sized && source.format && source.format->kind == h.kind && h.kind != PictureKind::Raw
        && h.shownWidth() > 0 && h.shownHeight() > 0) {
        const QSize fit = FitWithin(h.shownWidth(), h.shownHeight(), box.width(), box.height());
        request.box = std::clamp(std::max(fit.width(), fit.height()), 1, request.box);
    }
    DecodedPicture picture = source.decode(request);
    if (picture.image.isNull()) {
        out.error = picture.error;
        out.undecodable = picture.undecodable;
        return out;
    }
    const QSize shown = picture.shownSize.isValid() ? picture.shownSize : picture.image.size();
    const QSize fit = shown.width() > box.width() || shown.height() > box.height()
        ? FitWithin(shown.width(), shown.height(), box.width(), box.height()).expandedTo(QSize(1, 1))
        : shown;
    QImage image = std::move(picture.image);
    if (image.size() != fit)
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Converted once it is small: the same colours for a fraction of the work.
    if (!picture.icc.empty())
        convertToSrgb(image, picture.icc);
    out.image = std::move(image);
    out.shownSize = shown;
    return out;
}

Result<QImage> loadPictureFitted(const QString& path, int box, QSize* shownSize)
{
    FittedPicture picture = loadPictureWithin(path, box);
    if (picture.image.isNull())
        return pictureFailure(picture.error, path);
    const QSize shown = picture.shownSize;
    const QSize fit = FitWithin(shown.width(), shown.height(), box, box).expandedTo(QSize(1, 1));
    if (picture.image.size() != fit)
        picture.image = picture.image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (shownSize)
        *shownSize = shown;
    return std::move(picture.image);
}

PictureInfo readPictureInfo(const QString& path)
{
    PictureInfo info;
    Source source;
    if (const Outcome opened = openSource(path, source); !opened) {
        info.error = failureReason(opened);
        return info;
    }
    DecodeRequest request;
    request.pixels = false;
    DecodedPicture picture = source.decode(request);
    if (picture.shownSize.isEmpty() && picture.error.isEmpty()) {
        request.pixels = true;
        picture = source.decode(request);
    }
    if (picture.shownSize.isEmpty() || !picture.error.isEmpty()) {
        info.error = picture.error.isEmpty() ? QStringLiteral("Cannot read the picture") : picture.error;
        return info;
    }
    info.ok = true;
    info.type = source.typeText();
    info.shownSize = picture.shownSize;
    info.frames = picture.frames;
    info.icc = !picture.icc.empty();
    return info;
}

Result<std::vector<AnimationFrame>> loadAnimation(const QString& path)
{
    Source source;
    if (Outcome opened = openSource(path, source); !opened)
        return opened;
    const PictureKind kind = source.format ? source.format->kind : PictureKind::Unknown;
    if (kind == PictureKind::Gif || kind == PictureKind::Webp) {
        DecodeRequest request;
        request.pixels = false;
        const DecodedPicture probe = source.decode(request);
        if (probe.frames > 1) {
            Result<std::vector<AnimationFrame>> frames = decodeAnimation(source.bytes);
            if (!frames)
                return pictureFailure(failureReason(frames.outcome()), path);
            for (AnimationFrame& frame : frames.value())
                if (!probe.icc.empty())
                    convertToSrgb(frame.image, probe.icc);
            return frames;
        }
    }
    DecodedPicture still = source.decode(DecodeRequest{});
    if (still.image.isNull())
        return pictureFailure(still.error, path);
    if (!still.icc.empty())
        convertToSrgb(still.image, still.icc);
    return std::vector<AnimationFrame>{AnimationFrame{std::move(still.image), 0}};
}

} // namespace kalmora
