/*
 * Exercises the thumbnail cache against a real folder tree, looking at both what its calls return
 * and the files they leave. A picture's path becomes a URI, the URI becomes a file name, and the
 * requested level selects the folder. A stamp taken from the picture is stored with the thumbnail
 * and must still match at lookup, so the tests set modification times explicitly where a change
 * matters. Moving, deleting and remembered failures use the same naming.
 */
#include "pictures/ThumbnailCache.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

using namespace kalmora;

namespace {

class ThumbnailCacheTest : public ::testing::Test {
protected:
    // Declared before the cache, whose initializer uses its path; members are built in this order.
    // The folder and all that the tests put in it are removed at the end of each test.
    QTemporaryDir dir;
    QString cacheRoot() const { return dir.path() + "/cache/thumbnails"; }
    ThumbnailCache cache{dir.path() + "/cache/thumbnails"};

    // Writes a file and returns its path in the file system's encoding, as the cache takes it. The
    // default bytes are no image, which is enough because the tests hand the cache ready-made
    // thumbnails. The check is EXPECT because ASSERT can't be used in a function that returns a
    // value. The file is flushed and closed when f goes out of scope, before the caller takes a
    // stamp.
    std::string picture(const QString& name, const QByteArray& bytes = "picture bytes")
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QFile::encodeName(path).toStdString();
    }
    static QImage thumb(int w, int h, QColor colour = Qt::red)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // Sets the time outright, so that a change is certain to show even when two writes fall within
    // the same second.
    static void setMTime(const std::string& path, time_t when)
    {
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
};

} // namespace

TEST(ThumbnailCacheNames, UriAndNameAgreeWithTheDesktopsFileManagers)
{
    // Expected values as the desktop's own library writes them.
    struct Case {
        std::string path;
        const char* uri;
        const char* md5;
    };
    // The name is derived from the exact URI text, so one character escaped differently would give
    // another name and other programs' thumbnails would not be found. The first path shows that
    // escaping works on UTF-8 bytes: the accented letter becomes %C3%A9.
    const Case cases[] = {
        {"/home/user/My Pictures/\xC3\xA9t\xC3\xA9 #1;x.jpg",
         "file:///home/user/My%20Pictures/%C3%A9t%C3%A9%20%231%3Bx.jpg", "cb67cea837ec0dd504b1a5b43a184d58"},
        {"/tmp/a!$&'()*+,-.:=@_~[]{}|^`<>?\"%.png",
         "file:///tmp/a!$&'()*+,-.:=@_~%5B%5D%7B%7D%7C%5E%60%3C%3E%3F%22%25.png", "f95fe4a23b2a42b32f46cac1737ca5b3"},
    };
    for (const Case& c : cases) {
        const QString uri = ThumbnailCache::uriOf(c.path);
        EXPECT_EQ(uri, QString::fromLatin1(c.uri));
        EXPECT_EQ(ThumbnailCache::fileNameOf(uri), QString::fromLatin1(c.md5) + ".png");
    }
    // The smallest level that holds the box is chosen: 100 goes up to 128 and 129 to 256. Beyond
    // 1024 there is no level, which 0 reports.
    EXPECT_EQ(ThumbnailCache::levelFor(100), 128);
    EXPECT_EQ(ThumbnailCache::levelFor(129), 256);
    EXPECT_EQ(ThumbnailCache::levelFor(1024), 1024);
    EXPECT_EQ(ThumbnailCache::levelFor(1025), 0);
}

TEST_F(ThumbnailCacheTest, StoredThumbnailCarriesTheSharedKeysAndIsPrivate)
{
    const std::string path = picture("holiday one.jpg");
    const auto stamp = ThumbnailCache::stampOf(path);
    ASSERT_TRUE(stamp.ok);
    ASSERT_TRUE(cache.store(path, stamp, thumb(256, 192), QSize(4000, 3000), 256));

    const QString file = cacheRoot() + "/large/" + ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(path));
    EXPECT_EQ(QImageReader(file).format(), "png");
    // Plain tEXt chunks, as every reader of the shared cache expects them.
    QFile png(file);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();
    // Builds the bytes as they stand in the file: chunk type, key, a zero byte, then the value. A
    // compressed or international text chunk has another type and would not match.
    const auto chunk = [](const QByteArray& key, const QString& value) {
        return "tEXt" + key + '\0' + value.toLatin1();
    };
    EXPECT_TRUE(bytes.contains(chunk("Thumb::URI", ThumbnailCache::uriOf(path))));
    EXPECT_TRUE(bytes.contains(chunk("Thumb::MTime", QString::number(stamp.mtime))));
    EXPECT_TRUE(bytes.contains(chunk("Thumb::Size", QString::number(stamp.size))));
    EXPECT_TRUE(bytes.contains(chunk("Thumb::Image::Width", "4000")));
    EXPECT_TRUE(bytes.contains(chunk("Thumb::Image::Height", "3000")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(cacheRoot() + "/large").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would raise the
    // count above one.
    EXPECT_TRUE(QDir(cacheRoot() + "/large").entryList(QDir::Hidden | QDir::Files).size() == 1);  // no temp left

    // Read back for any box the level holds; a box larger than the level asks for more.
    EXPECT_EQ(cache.lookup(path, stamp, 200).size(), QSize(256, 192));
    // A box of 100 belongs to level 128, where nothing is stored, so the lookup has to go on to
    // the larger level and returns its thumbnail unscaled.
    EXPECT_EQ(cache.lookup(path, stamp, 100).size(), QSize(256, 192));
    EXPECT_TRUE(cache.lookup(path, stamp, 300).isNull());
}

TEST_F(ThumbnailCacheTest, StaleOrForeignThumbnailsAreRefused)
{
    const std::string path = picture("a.jpg");
    setMTime(path, 1000000);
    auto stamp = ThumbnailCache::stampOf(path);
    ASSERT_TRUE(cache.store(path, stamp, thumb(128, 96), QSize(800, 600), 128));
    ASSERT_FALSE(cache.lookup(path, stamp, 128).isNull());

    // The picture changed since: its thumbnail no longer counts.
    setMTime(path, 2000000);
    EXPECT_TRUE(cache.lookup(path, ThumbnailCache::stampOf(path), 128).isNull());

    // A file under the right name that describes another picture.
    const std::string other = picture("b.jpg");
    const auto otherStamp = ThumbnailCache::stampOf(other);
    QImage foreign = thumb(128, 96);
    foreign.setText("Thumb::URI", "file:///somewhere/else.jpg");
    // The modification time is made to match, so the URI is the one of these two keys that can
    // cause the refusal. The folder already exists from the store above.
    foreign.setText("Thumb::MTime", QString::number(otherStamp.mtime));
    ASSERT_TRUE(foreign.save(cacheRoot() + "/normal/" + ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(other))));
    EXPECT_TRUE(cache.lookup(other, otherStamp, 128).isNull());

    // A fresh store replaces the stale one.
    stamp = ThumbnailCache::stampOf(path);
    // Blue replaces the earlier red, so the pixel read back tells which of the two thumbnails was
    // returned.
    ASSERT_TRUE(cache.store(path, stamp, thumb(128, 96, Qt::blue), QSize(800, 600), 128));
    EXPECT_EQ(cache.lookup(path, stamp, 128).pixelColor(5, 5), QColor(Qt::blue));
}

// Another program's file under our name, its keys right, its header declaring more than
// the folder's size: refused on the header's word, whatever its pixels would unpack to.
TEST_F(ThumbnailCacheTest, ThumbnailsLargerThanTheirFolderAreRefused)
{
    const std::string path = picture("big.jpg");
    const auto stamp = ThumbnailCache::stampOf(path);
    const QString name = ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(path));
    // A whole PNG of the given header, made from one the cache wrote (its keys kept).
    const auto withHeader = [](QByteArray png, quint32 width, quint32 height, char depth) {
        const auto be = [&png](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                png[at + i] = char(v >> (24 - 8 * i));
        };
        be(16, width);
        be(20, height);
        png[24] = depth;
        be(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
        return png;
    };
    const struct {
        const char* what;
        int level;
        QSize stored;
        quint32 declaredSide;  // 0: as stored
        char depth;
        bool refused;
    } cases[] = {
        {"fits its folder", 128, QSize(128, 96), 0, 8, false},
        {"wider than its folder", 128, QSize(200, 100), 0, 8, true},
        {"taller than its folder", 256, QSize(100, 300), 0, 8, true},
        {"a huge header of sixteen-bit samples", 1024, QSize(64, 64), 16384, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lookups also search larger levels, so a thumbnail left by an earlier case could answer
        // for this one. All levels are cleared first.
        for (const int level : ThumbnailCache::kLevels)
            QFile::remove(cacheRoot() + "/" + ThumbnailCache::folderOf(level) + "/" + name);
        // Storing succeeds even for the oversized images, so the refusal tested here is that of
        // the lookup.
        ASSERT_TRUE(cache.store(path, stamp, thumb(c.stored.width(), c.stored.height()), QSize(4000, 3000), c.level));
        const QString file = cacheRoot() + "/" + ThumbnailCache::folderOf(c.level) + "/" + name;
        if (c.declaredSide) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray png = withHeader(f.readAll(), c.declaredSide, c.declaredSide, c.depth);
            f.close();
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(png);
        }
        // A box of 100 fits every level, so the box itself gives no reason to pass over the folder
        // used by the case.
        const QImage found = cache.lookup(path, stamp, 100);
        EXPECT_EQ(found.isNull(), c.refused);
        if (!c.refused) {
            EXPECT_EQ(found.size(), c.stored);
        }
    }
}

TEST_F(ThumbnailCacheTest, FailureIsRememberedUntilThePictureChanges)
{
    const std::string path = picture("broken.jpg", "not a picture");
    setMTime(path, 1000000);
    const auto stamp = ThumbnailCache::stampOf(path);
    EXPECT_FALSE(cache.failedBefore(path, stamp));
    // The failure is kept as a file named like a thumbnail but in its own folder, and it counts
    // only for the stamp it was recorded with. Once the picture changes, it may be tried again.
    cache.recordFailure(path, stamp);
    EXPECT_TRUE(QFile::exists(cacheRoot() + "/fail/kalmora/" + ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(path))));
    EXPECT_TRUE(cache.failedBefore(path, stamp));
    setMTime(path, 2000000);
    EXPECT_FALSE(cache.failedBefore(path, ThumbnailCache::stampOf(path)));
}

TEST_F(ThumbnailCacheTest, MovedPicturesKeepTheirThumbnailsAndDeletedOnesDropThem)
{
    const std::string from = picture("old name.jpg");
    const auto stamp = ThumbnailCache::stampOf(from);
    ASSERT_TRUE(cache.store(from, stamp, thumb(128, 96), QSize(640, 480), 128));
    ASSERT_TRUE(cache.store(from, stamp, thumb(256, 192), QSize(640, 480), 256));

    const std::string to = QFile::encodeName(dir.path() + "/new name.jpg").toStdString();
    ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0);
    // The picture is renamed on disk first, and the cache is told afterwards. Renaming the
    // thumbnail files alone would not do, because the URI stored inside them has to name the new
    // path or the lookups below would refuse them.
    cache.moved(from, to);

    const auto moved = ThumbnailCache::stampOf(to);
    EXPECT_EQ(cache.lookup(to, moved, 128).size(), QSize(128, 96));
    EXPECT_EQ(cache.lookup(to, moved, 256).size(), QSize(256, 192));
    const QString oldName = ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(from));
    EXPECT_FALSE(QFile::exists(cacheRoot() + "/normal/" + oldName));
    EXPECT_FALSE(QFile::exists(cacheRoot() + "/large/" + oldName));
    const QString newFile = cacheRoot() + "/normal/" + ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(to));
    QFile carried(newFile);
    ASSERT_TRUE(carried.open(QIODevice::ReadOnly));
    // The picture's original width must survive the move along with the keys that lookups compare.
    EXPECT_TRUE(carried.readAll().contains(QByteArray("tEXtThumb::Image::Width") + '\0' + "640"));

    cache.removed(to);
    EXPECT_FALSE(QFile::exists(newFile));
    // The picture itself is still on disk and its stamp is unchanged, so an empty result means
    // that the thumbnail in the second level is gone too.
    EXPECT_TRUE(cache.lookup(to, moved, 256).isNull());
}

TEST_F(ThumbnailCacheTest, NothingIsCachedForTheCacheItselfOrTheTrash)
{
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // An unset variable and an empty one both read back as empty, so whether it was set is kept
    // separately for the restoring step.
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    // The helper that writes pictures doesn't create folders, so they must exist before it is
    // called.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/data/Trash/files"));
    ASSERT_TRUE(QDir().mkpath(cacheRoot() + "/normal"));
    const std::string inTrash = picture("data/Trash/files/gone.jpg");
    const std::string inCache = picture("cache/thumbnails/normal/x.png");
    // This file is not created by the test: the path alone has to be enough to recognise the trash
    // folder of a mounted volume.
    const std::string onVolumeTrash = "/media/usb/.Trash-1000/files/p.jpg";
    const std::string ordinary = picture("kept.jpg");
    EXPECT_FALSE(cache.cacheable(inTrash));
    EXPECT_FALSE(cache.cacheable(inCache));
    EXPECT_FALSE(cache.cacheable(onVolumeTrash));
    EXPECT_TRUE(cache.cacheable(ordinary));
    // The store must refuse by itself, even for a caller that didn't ask cacheable() first.
    EXPECT_FALSE(cache.store(inTrash, ThumbnailCache::stampOf(inTrash), thumb(10, 10), QSize(10, 10), 128));
    // The environment belongs to the whole process, so the old state is put back for the tests
    // that run after this one.
    if (hadDataHome)
        qputenv("XDG_DATA_HOME", savedDataHome);
    else
        qunsetenv("XDG_DATA_HOME");
}
