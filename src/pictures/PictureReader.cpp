#include "pictures/PictureReader.h"

#include "foundation/FileDescriptor.h"
#include "pictures/ThumbLayout.h"
#include "pictures/WebpDecode.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <optional>

namespace kalmora {

namespace {

// An open picture file and its reader. The file is opened without blocking and only
// when it is a regular file: a FIFO or a device named like a picture must not hang us.
class PictureFile {
public:
    bool open(const QString& path, QString* error);
    QImageReader& reader() { return reader_; }
    QFile& file() { return file_; }

    // The shown size: the header's size turned for orientations that swap the sides.
    QSize shownSize(QSize stored) const
    {
        return (transformation_ & QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
    }
    QSize storedSize();

private:
    QFile file_;
    QImageReader reader_;
    QImageIOHandler::Transformations transformation_ = QImageIOHandler::TransformationNone;
};

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The decoder follows the extension; one we have no decoder for fails up front
// rather than being guessed from the content. Empty when the content decides.
bool formatForSuffix(const QString& path, QByteArray& format)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (suffix == QLatin1String("jpe"))
        format = "jpeg";
    else if (!suffix.isEmpty() && !formats.contains(suffix.toLatin1()))
        return false;
    else
        format = suffix.toLatin1();
    return true;
}

bool PictureFile::open(const QString& path, QString* error)
{
    // The readers' default ceiling (128 MB decoded) turns away ordinary camera pictures of
    // 36 megapixels and more; 512 MB still refuses absurd ones. Raised once, before any read.
    static const bool raised = [] {
        QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), 512));
        return true;
    }();
    (void)raised;
    QByteArray format;
    if (!formatForSuffix(path, format))
        return fail(error, QStringLiteral("Unknown picture extension"));
    UniqueFd fd = OpenRegularFileForReading(QFile::encodeName(path).toStdString(), nullptr);
    if (!fd || !file_.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return fail(error, QStringLiteral("Cannot open file %1").arg(path));
    fd.release();   // the QFile closes it now
    reader_.setDevice(&file_);
    reader_.setFormat(format);
    reader_.setAutoTransform(true);
    transformation_ = reader_.transformation();
    return true;
}

// A GIF is shown on its logical screen, whatever its size; the toolkit's header reader
// gives another size once the screen is wide or tall or the file is damaged (a 4 x 3
// frame on a 5000 x 3 screen), while its decoder still paints the whole screen.
QSize PictureFile::storedSize()
{
    const QSize size = reader_.size();
    if (!size.isValid())
        return size;
    const qint64 at = file_.pos();
    file_.seek(0);
    const QByteArray head = file_.read(10);
    file_.seek(at);
    // Read as GIF by its extension (whatever its signature) or by its content (whatever
    // its extension).
    if (head.size() < 10 || (reader_.format() != "gif" && !head.startsWith("GIF8")))
        return size;
    const auto le16 = [&](int i) { return int(quint8(head[i])) | int(quint8(head[i + 1])) << 8; };
    const int width = le16(6), height = le16(8);
    return {width ? width : size.width(), height ? height : size.height()};
}

// Smooth scaling of palette and one-bit pictures stays in their own format and dithers;
// 32 bits keep the colours.
QImage toTrueColour(QImage image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    default:
        return image;
    }
}

bool isTrueColour(QImage::Format format)
{
    return format != QImage::Format_Invalid && format != QImage::Format_Mono && format != QImage::Format_MonoLSB
        && format != QImage::Format_Indexed8;
}

} // namespace

QSize readPictureSize(const QString& path, QString* error)
{
    PictureFile picture;
    if (!picture.open(path, error))
        return {};
    const QSize size = picture.storedSize();
    if (size.isValid())
        return picture.shownSize(size);
    const QImage image = picture.reader().read();   // already upright
    if (image.isNull()) {
        fail(error, picture.reader().errorString());
        return {};
    }
    return image.size();
}

QImage loadPicture(const QString& path, QString* error)
{
    PictureFile picture;
    if (!picture.open(path, error))
        return {};
    QImage image = picture.reader().read();
    if (image.isNull())
        fail(error, picture.reader().errorString());
    return image;
}

FittedPicture loadPictureWithin(const QString& path, int box)
{
    FittedPicture out;
    std::optional<PictureFile> picture(std::in_place);
    if (!picture->open(path, &out.error))
        return out;
    if (webpScalingBuiltIn() && QFileInfo(path).suffix().compare(QLatin1String("webp"), Qt::CaseInsensitive) == 0) {
        // libwebp scales while decoding; the toolkit's reader below stays for what it refuses.
        if (decodeWebpScaled(picture->file().readAll(), box, &out.image, &out.shownSize))
            return out;
        picture.emplace();
        if (!picture->open(path, &out.error))
            return out;
    }
    QImageReader& reader = picture->reader();

    QImage image;
    QSize shown;
    const QSize stored = picture->storedSize();
    if (stored.isValid() && isTrueColour(reader.imageFormat())) {
        // JPEG scales while decoding; the others are decoded whole and scaled by the reader.
        // The reader scales before it turns the picture upright, so the stored sides are fitted.
        if (stored.width() > box || stored.height() > box)
            reader.setScaledSize(FitWithin(stored.width(), stored.height(), box, box).expandedTo(QSize(1, 1)));
        image = reader.read();
        shown = picture->shownSize(stored);
    } else {
        image = reader.read();
        shown = image.size();
    }
    if (image.isNull()) {
        out.error = reader.errorString();
        out.undecodable = true;
        return out;
    }
    image = toTrueColour(std::move(image));
    const QSize fit = shown.width() > box || shown.height() > box
        ? FitWithin(shown.width(), shown.height(), box, box).expandedTo(QSize(1, 1))
        : shown;
    if (image.size() != fit)
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.image = std::move(image);
    out.shownSize = shown;
    return out;
}

QImage loadPictureFitted(const QString& path, int box, QSize* shownSize, QString* error)
{
    FittedPicture picture = loadPictureWithin(path, box);
    if (picture.image.isNull()) {
        fail(error, picture.error);
        return {};
    }
    const QSize shown = picture.shownSize;
    const QSize fit = FitWithin(shown.width(), shown.height(), box, box).expandedTo(QSize(1, 1));
    if (picture.image.size() != fit)
        picture.image = picture.image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (shownSize)
        *shownSize = shown;
    return std::move(picture.image);
}

} // namespace kalmora
