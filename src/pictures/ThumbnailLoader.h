#pragma once
// Thumbnails decoded at reduced size on a thread pool, delivered in page order.

#include "pictures/PictureReader.h"
#include "pictures/ThumbnailCache.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <memory>

namespace kalmora {

struct ThumbJob {
    int index = -1;        // FileList index
    QString path;
    bool keepAlpha = false;  // transparency kept (.png .bmp .gif)
};

struct ThumbResult {
    int index = -1;
    bool ok = false;
    QSize pictureSize;     // the picture's own width and height, as shown
    QImage bitmap;         // FitWithin(pictureSize, box) sized
    QString error;
};

// One thumbnail: the picture decoded straight to its fitted size in a box x box square.
// With a cache, a valid shared thumbnail at least that large is scaled down instead of
// decoding; else the picture is decoded at the cache's size and stored there for others,
// and a picture that cannot be decoded is recorded and not tried again until it changes.
ThumbResult makeThumbnail(const ThumbJob& job, int box, const ThumbnailCache* cache = nullptr);

// Decodes a page of thumbnails over the available cores and hands them back on the
// thread that owns the loader, strictly in job order.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    void start(const QList<ThumbJob>& jobs, int box);
    // Stops delivering; decodes already running finish in the pool and are dropped.
    void cancel();
    bool isRunning() const { return running_; }
    // Decoding threads; all available cores unless set.
    void setMaxThreads(int threads) { pool_.setMaxThreadCount(threads); }
    // The shared cache the next pages read and fill; none to decode every picture.
    void setCache(std::shared_ptr<const ThumbnailCache> cache) { cache_ = std::move(cache); }

signals:
    void thumbnailReady(const kalmora::ThumbResult& result);
    void finished();

private:
    void deliverReady();

    QThreadPool pool_;
    std::shared_ptr<const ThumbnailCache> cache_;
    QFutureWatcher<ThumbResult> watcher_;
    QFuture<ThumbResult> future_;
    int total_ = 0;
    int next_ = 0;
    quint64 run_ = 0;   // bumped by every start, so a delivery loop notices a restart
    bool running_ = false;
    bool delivering_ = false;
};

} // namespace kalmora
