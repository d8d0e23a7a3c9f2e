#include "mainwindow/workspace/ThumbnailLoader.h"

#include "mainwindow/workspace/ThumbLayout.h"

#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace kalmora {

namespace {

// The decoder follows the extension; one we have no decoder for fails up front
// rather than being guessed from the content.
bool openReader(QImageReader& reader, const QString& path, QString* error)
{
    // The readers' default ceiling (128 MB decoded) turns away ordinary camera pictures of
    // 36 megapixels and more; 512 MB still refuses absurd ones. Raised once, before any read.
    static const bool raised = [] {
        QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), 512));
        return true;
    }();
    (void)raised;
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (!suffix.isEmpty() && suffix != QLatin1String("jpe") && !formats.contains(suffix.toLatin1())) {
        if (error)
            *error = QStringLiteral("Unknown picture extension");
        return false;
    }
    reader.setFileName(path);
    reader.setAutoTransform(false);
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("Cannot open file %1").arg(path);
        return false;
    }
    return true;
}

} // namespace

QSize readPictureSize(const QString& path, QString* error)
{
    QImageReader reader;
    if (!openReader(reader, path, error))
        return {};
    QSize size = reader.size();
    if (!size.isValid()) {
        const QImage image = reader.read();
        if (image.isNull()) {
            if (error)
                *error = reader.errorString();
            return {};
        }
        size = image.size();
    }
    return size;
}

QImage loadPicture(const QString& path, QString* error)
{
    QImageReader reader;
    if (!openReader(reader, path, error))
        return {};
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

ThumbResult makeThumbnail(const ThumbJob& job, int box)
{
    ThumbResult result;
    result.index = job.index;
    QImageReader reader;
    if (!openReader(reader, job.path, &result.error))
        return result;

    QImage image;
    QSize size = reader.size();
    if (size.isValid()) {
        const QSize fit = FitWithin(size.width(), size.height(), box, box);
        // JPEG scales while decoding; the others are decoded whole and scaled by the reader.
        reader.setScaledSize(fit.expandedTo(QSize(1, 1)));
        image = reader.read();
    } else {
        image = reader.read();
        size = image.size();
    }
    if (image.isNull()) {
        result.error = reader.errorString();
        return result;
    }
    const QSize fit = FitWithin(size.width(), size.height(), box, box).expandedTo(QSize(1, 1));
    if (image.size() != fit)
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!job.keepAlpha && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    result.ok = true;
    result.pictureSize = size;
    result.bitmap = std::move(image);
    return result;
}

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent)
{
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    connect(&watcher_, &QFutureWatcher<ThumbResult>::resultReadyAt, this, &ThumbnailLoader::deliverReady);
    connect(&watcher_, &QFutureWatcher<ThumbResult>::finished, this, &ThumbnailLoader::deliverReady);
}

ThumbnailLoader::~ThumbnailLoader()
{
    cancel();
    pool_.waitForDone();
}

void ThumbnailLoader::start(const QList<ThumbJob>& jobs, int box)
{
    cancel();
    ++run_;
    total_ = int(jobs.size());
    next_ = 0;
    running_ = true;
    if (jobs.isEmpty()) {
        running_ = false;
        emit finished();
        return;
    }
    future_ = QtConcurrent::mapped(&pool_, jobs, [box](const ThumbJob& job) { return makeThumbnail(job, box); });
    watcher_.setFuture(future_);
}

void ThumbnailLoader::cancel()
{
    if (!running_)
        return;
    running_ = false;
    future_.cancel();
    watcher_.setFuture(QFuture<ThumbResult>());
}

void ThumbnailLoader::deliverReady()
{
    // A receiver that pumps events would re-enter here and overtake the result it is
    // handling; the outer loop picks up whatever became ready meanwhile.
    if (delivering_)
        return;
    delivering_ = true;
    // A receiver may also cancel or restart from inside thumbnailReady; stop at once then.
    const quint64 run = run_;
    while (running_ && run_ == run && next_ < total_ && future_.isResultReadyAt(next_)) {
        const ThumbResult result = future_.resultAt(next_++);
        emit thumbnailReady(result);
    }
    delivering_ = false;
    if (run_ != run && running_) {
        // Restarted from a receiver: the new page's signals may have been swallowed above.
        QMetaObject::invokeMethod(this, &ThumbnailLoader::deliverReady, Qt::QueuedConnection);
        return;
    }
    if (running_ && run_ == run && next_ >= total_) {
        running_ = false;
        emit finished();
    }
}

} // namespace kalmora
