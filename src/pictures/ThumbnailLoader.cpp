#include "pictures/ThumbnailLoader.h"

#include "pictures/ThumbLayout.h"

#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace kalmora {

namespace {

// Thumbnails of other programs may give the stored sides of a picture they show turned.
QSize upright(QSize picture, QSize thumbnail)
{
    if (picture.width() != picture.height() && thumbnail.width() != thumbnail.height()
        && (picture.width() > picture.height()) != (thumbnail.width() > thumbnail.height()))
        return picture.transposed();
    return picture;
}

ThumbResult finished(const ThumbJob& job, int box, QImage image, QSize pictureSize)
{
    ThumbResult result;
    result.index = job.index;
    result.pictureSize = pictureSize;
    const QSize fit = FitWithin(pictureSize.width(), pictureSize.height(), box, box).expandedTo(QSize(1, 1));
    if (image.size() != fit)
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!job.keepAlpha && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    result.ok = true;
    result.bitmap = std::move(image);
    return result;
}

} // namespace

ThumbResult makeThumbnail(const ThumbJob& job, int box, const ThumbnailCache* cache)
{
    const std::string path = QFile::encodeName(job.path).toStdString();
    const int level = ThumbnailCache::levelFor(box);
    if (!cache || level == 0 || !cache->cacheable(path)) {
        ThumbResult result;
        result.index = job.index;
        Result<QImage> image = loadPictureFitted(job.path, box, &result.pictureSize);
        if (!image) {
            result.error = failureReason(image.outcome());
            return result;
        }
        return finished(job, box, std::move(image.value()), result.pictureSize);
    }

    const ThumbnailCache::Stamp stamp = ThumbnailCache::stampOf(path);
    if (cache->failedBefore(path, stamp)) {
        ThumbResult result;
        result.index = job.index;
        result.error = QStringLiteral("Could not be read before and unchanged since");
        return result;
    }
    QSize pictureSize;
    QImage cached = cache->lookup(path, stamp, box, &pictureSize);
    if (!cached.isNull()) {
        pictureSize =
            pictureSize.isValid() ? upright(pictureSize, cached.size()) : readPictureSize(job.path).valueOr(QSize());
        if (!pictureSize.isValid())
            pictureSize = cached.size();
        return finished(job, box, std::move(cached), pictureSize);
    }

    // Decoded at the cache's size, which costs little more: JPEG scales by the same power
    // of two and the others are decoded whole either way.
    FittedPicture picture = loadPictureWithin(job.path, level);
    if (picture.image.isNull()) {
        if (picture.undecodable)
            cache->recordFailure(path, stamp);
        ThumbResult result;
        result.index = job.index;
        result.error = picture.error;
        return result;
    }
    cache->store(path, stamp, picture.image, picture.shownSize, level);
    return finished(job, box, std::move(picture.image), picture.shownSize);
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
    // The jobs share the cache with the loader, so a cancelled page may finish after a new one starts.
    future_ = QtConcurrent::mapped(&pool_, jobs, [box, cache = cache_](const ThumbJob& job) {
        return makeThumbnail(job, box, cache.get());
    });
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
