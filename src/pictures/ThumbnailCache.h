#pragma once
// The thumbnails the desktop shares: $XDG_CACHE_HOME/thumbnails (else ~/.cache/thumbnails),
// one PNG per picture and size, named by the MD5 of the picture's URI, valid while its
// Thumb::URI and Thumb::MTime keys match the picture. File managers and other picture
// programs read and write the same files, so a folder any of them has shown is quick here.

#include <QImage>
#include <QByteArray>
#include <QString>
#include <string>

namespace kalmora {

class ThumbnailCache {
public:
    // The sizes of the shared folders: normal 128, large 256, x-large 512, xx-large 1024.
    static constexpr int kLevels[] = {128, 256, 512, 1024};

    explicit ThumbnailCache(QString root = defaultRoot());
    static QString defaultRoot();
    const QString& root() const { return root_; }

    // "file://" and the path's bytes escaped the way the desktop's file managers escape
    // them, so the names agree with theirs.
    static QString uriOf(const std::string& path);
    // MD5 of the URI in lower-case hex, and ".png".
    static QString fileNameOf(const QString& uri);
    // The smallest shared size that holds a box x box thumbnail; 0 beyond the largest.
    static int levelFor(int box);
    static QString folderOf(int level);

    // Files in the cache itself and in the trash are never thumbnailed.
    bool cacheable(const std::string& path) const;

    struct Stamp {
        qint64 mtime = 0;   // seconds, as the cache keys keep it
        qint64 size = -1;
        bool ok = false;
    };
    static Stamp stampOf(const std::string& path);

    // A valid cached thumbnail of the smallest level at least box pixels wide, or a null
    // image. A stale or foreign one is ignored (and replaced by the next store).
    // pictureSize receives the picture's size from the keys, invalid where they lack it.
    QImage lookup(const std::string& path, const Stamp& stamp, int box, QSize* pictureSize = nullptr) const;
    // Writes thumbnail (already fitted within level x level, never enlarged) with its keys,
    // atomically and readable by the owner only. False when it could not be written.
    bool store(const std::string& path, const Stamp& stamp, const QImage& thumbnail, QSize pictureSize,
               int level) const;

    // A picture that failed to decode is not tried again until it changes.
    bool failedBefore(const std::string& path, const Stamp& stamp) const;
    void recordFailure(const std::string& path, const Stamp& stamp) const;

    // Files Kalmora moved or renamed keep their thumbnails; deleted ones drop them.
    void moved(const std::string& from, const std::string& to) const;
    void removed(const std::string& path) const;

private:
    QString pathFor(const QString& folder, const QString& uri) const;
    static bool writeFile(const QString& target, const QByteArray& png);

    QString root_;
};

} // namespace kalmora
