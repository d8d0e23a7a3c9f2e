#pragma once
// Thumbnails in the test binary's private shared cache (TestMain points XDG_CACHE_HOME
// at a temporary folder), as a file manager would have left them.

#include "pictures/ThumbnailCache.h"

#include <QFile>
#include <QImage>
#include <string>

namespace kalmora::test {

// Stores a small thumbnail for the file at path with the keys of its present state.
inline bool cacheThumbnail(const std::string& path)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return ThumbnailCache().store(path, ThumbnailCache::stampOf(path), image, QSize(16, 12), 128);
}

// A thumbnail the cache accepts for the file now at path: its URI and MTime keys match.
inline bool hasValidThumbnail(const std::string& path)
{
    return !ThumbnailCache().lookup(path, ThumbnailCache::stampOf(path), 128).isNull();
}

// Any thumbnail file under the name of path, valid or not.
inline bool hasThumbnailFile(const std::string& path)
{
    const ThumbnailCache cache;
    return QFile::exists(cache.root() + "/" + ThumbnailCache::folderOf(128) + "/" +
                         ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(path)));
}

} // namespace kalmora::test
