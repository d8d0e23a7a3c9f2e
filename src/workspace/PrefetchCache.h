#pragma once
// Pictures around the one on show, decoded ahead at the size they will be shown, so the next
// one is there when the key is pressed. Shared by the gallery and the viewer. Everything is
// read and decoded on the pool; the window's thread only hands out what is ready. An entry
// remembers the file's size and modification time: a file changed or deleted since is
// decoded afresh, never served stale.

#include "pictures/PictureFormats.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace kalmora {

class JobRunner;

struct PrefetchedPicture {
    QImage image;                        // upright, sRGB, fitted into the box; null on failure
    QSize shownSize;                     // the picture's own shown width and height
    QString error;
    bool missing = false;                // the file is not there (or not a regular file)
    std::vector<AnimationFrame> frames;  // more than one for a picture that animates
    qint64 bytes() const;
};
using PictureHandle = std::shared_ptr<const PrefetchedPicture>;

// When a file was last seen as it is; equal stamps mean the bytes did not change.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const QString& path);

class PrefetchCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMB = 256;
    // Decodes that run at once, those of pictures no longer wanted included: the machine's
    // cores, not the pool's threads.
    static constexpr int kParallel = 2;

    explicit PrefetchCache(JobRunner& jobs, QObject* parent = nullptr);
    ~PrefetchCache() override;

    void setBudgetMB(int mb);   // clamped as Settings clamps [Viewer] PrefetchMB
    qint64 budgetBytes() const { return budget_; }
    qint64 heldBytes() const;

    // Shows path fitted into box (an empty box: the picture at its own size, a camera RAW
    // file developed in full) through shown, called once on the window's thread with the
    // picture as the file is now. A later show for the same owner supersedes one not yet
    // answered; nothing is called after owner is gone.
    void show(QObject* owner, const QString& path, QSize box, std::function<void(PictureHandle)> shown);
    void cancel(QObject* owner);
    bool waiting(QObject* owner) const;

    // Decodes paths (nearest first) into box ahead of need and drops every other picture
    // but those on show.
    void aim(const QStringList& paths, QSize box);

    // The indices to aim at around current in a list of count that wraps at both ends:
    // ahead in the direction of travel (+1 or -1) first, then behind; each once, current never.
    static std::vector<int> around(int current, int count, int direction, int ahead = 2, int behind = 1);

    // For tests and the benchmark: is the picture held decoded, and how many decodes began.
    bool holds(const QString& path, QSize box) const;
    int decodesStarted() const { return decodesStarted_; }
    bool busy() const { return !decoding_.empty() || !checking_.empty(); }

private:
    struct Key {
        QString path;
        QSize box;
        bool operator<(const Key& o) const
        {
            if (path != o.path)
                return path < o.path;
            if (box.width() != o.box.width())
                return box.width() < o.box.width();
            return box.height() < o.box.height();
        }
        bool operator==(const Key& o) const { return path == o.path && box == o.box; }
    };
    struct Entry {
        PictureHandle picture;
        FileStamp stamp;
        std::uint64_t used = 0;
    };
    struct Pending {
        QPointer<QObject> owner;
        Key key;
        std::function<void(PictureHandle)> shown;
        std::uint64_t serial = 0;
    };

    void decode(const Key& key);
    void check(const Key& key);
    void decoded(const Key& key, PictureHandle picture, FileStamp stamp);
    void answer(const Key& key);
    void pump();
    void evict();
    bool onShow(const Key& key) const;
    bool aimedAt(const Key& key) const;
    std::vector<Key> aimedKeys() const;

    JobRunner& jobs_;
    qint64 budget_ = qint64(kDefaultMB) * 1024 * 1024;
    std::map<Key, Entry> entries_;
    std::map<Key, std::uint64_t> decoding_;   // key -> job
    std::map<Key, std::uint64_t> checking_;   // key -> job
    std::list<Pending> pending_;
    struct Shown {
        QPointer<QObject> owner;
        Key key;
    };
    std::vector<Shown> shownBy_;              // the last picture asked for by each owner
    QStringList aimed_;
    QSize aimBox_;
    std::uint64_t clock_ = 0;
    qint64 lastBytes_ = 0;
    int decodesStarted_ = 0;
};

} // namespace kalmora
