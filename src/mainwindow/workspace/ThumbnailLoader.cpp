#include "mainwindow/workspace/ThumbnailLoader.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace kalmora {

ThumbResult makeThumbnail(const ThumbJob& job, int box)
{
    ThumbResult result;
    result.index = job.index;
    QImage image = loadPictureFitted(job.path, box, &result.pictureSize, &result.error);
    if (image.isNull())
        return result;
    if (!job.keepAlpha && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    result.ok = true;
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
