#pragma once
// Pictures around the one on show, decoded ahead at the size they will be shown, so the next
// one is there when the key is pressed. Shared by the gallery and the viewer. Everything is
// read and decoded on the pool; the window's thread only hands out what is ready. An entry
// remembers the file's size and modification time: a file changed or deleted since is
// decoded afresh, never served stale.

#include "pictures/PictureFormats.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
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
    // Decodes that hold a whole picture while they run (a format without a reduced-size
    // decode, or one read whole) start only while those running hold less than this beside
    // them; one always may.
    static constexpr qint64 kTransientBytes = qint64(150) * 1024 * 1024;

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
    // Keeps path in box as owner's picture on show without asking for it: held, it is not
    // dropped when the window moves away.
    void keep(QObject* owner, const QString& path, QSize box);
    bool waiting(QObject* owner) const;

    // Decodes paths (nearest first) into box ahead of need and drops every other picture
    // but those on show.
    void aim(const QStringList& paths, QSize box);

    // The indices to aim at around current in a list of count that wraps at both ends:
    // ahead in the direction of travel (+1 or -1) first, then behind; each once, current never.
    // A stride above 1 aims at every stride-th picture ahead, counted from anchor, and at
    // none behind.
    static std::vector<int> around(int current, int count, int direction, int ahead = 2, int behind = 1,
                                   int stride = 1, int anchor = 0);

    // A key of stepper's stepped to a neighbour. Held keys that come faster than the pictures
    // can be decoded spread the window out (see stride) instead of falling further behind.
    void stepped(QObject* stepper);
    // 1 while decoding keeps up with the keys; n while held keys outrun it: every nth picture
    // ahead is decoded, timed to be ready when the key reaches it, and the ones between are
    // passed over (the picture on show stays until the key lands on a ready one).
    int stride() const { return stride_; }
    // The indices to aim at around current for the keys' present pace.
    std::vector<int> aimAround(int current, int count, int direction);
    // For tests: the pace as if keys came every keyMs (0: none held) and a decode took
    // decodeMs, the keys held for heldMs more.
    void setPace(double keyMs, double decodeMs, int heldMs);

    // For tests and the benchmark: is the picture held decoded, and how many decodes began.
    bool holds(const QString& path, QSize box) const;
    int decodesStarted() const { return decodesStarted_; }
    bool busy() const { return !decoding_.empty() || !checking_.empty(); }

signals:
    // The keys stepper held were let go: its window is to be aimed afresh.
    void paceEnded(QObject* stepper);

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
    // Makes key's picture from one decoded into a box that holds key's box.
    void refit(const Key& key, PictureHandle from, FileStamp stamp);
    bool coveredInFlight(const Key& key) const;
    void check(const Key& key);
    void decoded(const Key& key, PictureHandle picture, FileStamp stamp);
    void answer(const Key& key);
    void pump();
    void evict();
    bool onShow(const Key& key) const;
    bool aimedAt(const Key& key) const;
    std::vector<Key> aimedKeys() const;
    bool keysHeld() const;
    void endPace();
    qint64 transientBytes(const Key& key) const;

    JobRunner& jobs_;
    qint64 budget_ = qint64(kDefaultMB) * 1024 * 1024;
    std::map<Key, Entry> entries_;
    std::map<Key, std::uint64_t> decoding_;   // key -> job
    std::map<Key, qint64> transient_;         // what a decode running holds while it runs
    std::map<QString, qint64> pixelsOf_;      // by suffix: the last picture's own size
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

    // The pace of held keys against the time a decode takes (wall clock, both averaged).
    QElapsedTimer clockMs_;
    qint64 lastKeyMs_ = -1;
    double keyMs_ = 0;        // 0: no key held
    double decodeMs_ = 0;     // 0: none measured yet
    int stride_ = 1;
    int anchor_ = 0;
    QPointer<QObject> stepper_;
    QTimer paceTimer_;        // fires when no key came for a while after a held one
};

} // namespace kalmora
