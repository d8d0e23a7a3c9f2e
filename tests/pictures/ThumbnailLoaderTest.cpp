/*
 * Turns pictures written into a temporary folder into thumbnails and checks sizes, colours,
 * delivery order and error texts. The single-picture path goes through makeThumbnail, first
 * without and later with a ThumbnailCache, which is keyed by a path's bytes and a stamp of the
 * file. The paged path hands a list of jobs to ThumbnailLoader and collects what its signals
 * deliver while the event loop runs. Tests with a cache often open a second one on the same
 * folder, so that they see what reached the disk and not what an object remembers.
 */
#include "pictures/ThumbnailLoader.h"

#include "support/ExifJpeg.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utime.h>

using namespace kalmora;

namespace {

// Google Test builds a new fixture for each test, so each has its own folder and file names may
// repeat between tests. QTemporaryDir deletes the folder with the fixture, so a path must not
// outlive its test.
class ThumbnailLoaderTest : public ::testing::Test {
protected:
    // Writes a one-colour picture and returns its path. The suffix of the name picks the format;
    // with alpha set the fill is fully transparent, not half so.
    QString picture(const QString& name, QSize size, bool alpha = false)
    {
        QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(alpha ? QColor(20, 120, 200, 0) : QColor(20, 120, 200));
        const QString path = dir.filePath(name);
        // A name without extension is written as PNG and must be read by its content.
        EXPECT_TRUE(image.save(path, QFileInfo(name).suffix().isEmpty() ? "PNG" : nullptr)) << path.toStdString();
        return path;
    }
    // Writes raw content under a name of the caller's choice, so that suffix and content can
    // disagree. The QFile closes as it goes out of scope, which flushes the data before the caller
    // opens the path.
    QString bytes(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ThumbnailLoaderTest, DecodesStraightToTheFittedSize)
{
    struct Case { QString path; bool keepAlpha; QSize picture, bitmap; bool alpha; };
    // Sides are fitted into a box of 148: 4000 by 3000 gives 148 by 3000 * 148 / 4000 = 111, and
    // 300 by 1000 gives 300 * 148 / 1000 = 44.4, so 44. Small pictures are enlarged, as 50 by 50
    // shows, and a fit may end a pixel short of the box, as 147 does. Alpha survives where the job
    // keeps it and the picture has it.
    const Case cases[] = {
        {picture("wide.jpg", {4000, 3000}), false, {4000, 3000}, {148, 111}, false},
        {picture("tall.png", {300, 1000}, true), true, {300, 1000}, {44, 148}, true},
        {picture("small.bmp", {50, 50}), true, {50, 50}, {148, 148}, false},
        {picture("alpha-off.png", {300, 300}, true), false, {300, 300}, {147, 147}, false},
        {picture("noext", {100, 50}), false, {100, 50}, {148, 74}, false},
    };
    for (const Case& c : cases) {
        const ThumbResult r = makeThumbnail({7, c.path, c.keepAlpha}, 148);
        ASSERT_TRUE(r.ok) << c.path.toStdString() << ": " << r.error.toStdString();
        // The index is handed back untouched; receivers match a result to its job by it.
        EXPECT_EQ(r.index, 7);
        EXPECT_EQ(r.pictureSize, c.picture) << c.path.toStdString();
        EXPECT_EQ(r.bitmap.size(), c.bitmap) << c.path.toStdString();
        EXPECT_EQ(r.bitmap.hasAlphaChannel(), c.alpha) << c.path.toStdString();
    }
}

TEST_F(ThumbnailLoaderTest, FailuresCarryAReason)
{
    // The lambda runs at once and leaves the first 200 bytes of a real JPEG, which become
    // truncated.jpg below.
    const QByteArray jpegHead = [&] {
        QFile f(picture("whole.jpg", {640, 480}));
        f.open(QIODevice::ReadOnly);
        return f.read(200);   // header only: the size is known, the pixels are not
    }();
    struct Case { QString path; QString error; };
    const Case cases[] = {
        {dir.filePath("missing.jpg"), "Cannot open file"},
        {bytes("drawing.wmf", "not a metafile"), "Unknown picture extension"},
        {bytes("garbage.png", "definitely not a png"), ""},
        {bytes("truncated.jpg", jpegHead), ""},
    };
    for (const Case& c : cases) {
        const ThumbResult r = makeThumbnail({0, c.path, false}, 148);
        EXPECT_FALSE(r.ok) << c.path.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << c.path.toStdString();
        EXPECT_TRUE(r.error.contains(c.error)) << r.error.toStdString();
    }
    // Both files still exist from the table above, so these two calls fail on the extension and
    // the content and not because the file is missing.
    EXPECT_FALSE(readPictureSize(dir.filePath("drawing.wmf")).ok());
    EXPECT_FALSE(loadPicture(dir.filePath("garbage.png")).ok());
}

TEST_F(ThumbnailLoaderTest, SizeComesFromTheHeader)
{
    // A default QSize is invalid (-1 by -1), so a failed read shows up as a wrong size here
    // instead of needing a check of its own.
    EXPECT_EQ(readPictureSize(picture("a.jpg", {1000, 600})).valueOr(QSize()), QSize(1000, 600));
    EXPECT_EQ(readPictureSize(picture("b.png", {333, 101})).valueOr(QSize()), QSize(333, 101));
    const Result<QSize> none = readPictureSize(dir.filePath("none.gif"));
    ASSERT_FALSE(none.ok());
    EXPECT_FALSE(none.outcome().message().empty());
}

TEST_F(ThumbnailLoaderTest, CameraSizedPicturesAreReadWhole)
{
    // 36 megapixels decode to 144 MB, more than the image readers allow by default.
    QImage image(6000, 6000, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    const QString big = dir.filePath("big.png");
    ASSERT_TRUE(image.save(big, nullptr, 90));  // light compression: quick to write
    // Lets go of the 144 MB source before the file is decoded, so that the two do not have to fit
    // in memory together.
    image = QImage();
    const Result<QImage> whole = loadPicture(big);
    // The whole picture and the thumbnail are separate paths to the decoder, and each has to get
    // past the default limit.
    EXPECT_EQ(whole.valueOr(QImage()).size(), QSize(6000, 6000)) << whole.outcome().text();
    const ThumbResult r = makeThumbnail({0, big, true}, 148);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.bitmap.size(), QSize(148, 148));
}

TEST_F(ThumbnailLoaderTest, DeliversInJobOrderOnTheOwningThread)
{
    QList<ThumbJob> jobs;
    for (int i = 0; i < 12; ++i) {
        // Big and small pictures mixed so that decodes finish out of order.
        const QSize size = i % 3 == 0 ? QSize(2400, 1800) : QSize(60, 40);
        // Job 5 points to a file that was never written. Jobs 0, 3, 6 and 9 are the big ones, so
        // the small ones after them can be ready first.
        const QString path = i == 5 ? dir.filePath("gone.jpg") : picture(QString("p%1.jpg").arg(i), size);
        jobs.push_back({100 + i, path, false});
    }
    ThumbnailLoader loader;
    QList<int> order;
    QList<bool> ok;
    // Connected without a context object, the lambda runs directly in whichever thread emits the
    // signal. That is why comparing the current thread inside it proves where results are
    // delivered.
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady, [&](const ThumbResult& r) {
        EXPECT_EQ(QThread::currentThread(), loader.thread());
        order << r.index;
        ok << r.ok;
    });
    // The spy has to be connected before start, or an early finished signal would go uncounted.
    QSignalSpy finished(&loader, &ThumbnailLoader::finished);
    loader.start(jobs, 62);
    // wait runs the event loop of this thread until the signal comes, and gives false after 10
    // seconds.
    ASSERT_TRUE(finished.wait(10000));
    QList<int> expected;
    for (int i = 0; i < 12; ++i)
        expected << 100 + i;
    EXPECT_EQ(order, expected);
    // A failed job keeps its place in the sequence: result 5 arrives between 4 and 6 with ok
    // false, and the other 11 succeed.
    EXPECT_FALSE(ok[5]);
    EXPECT_EQ(ok.count(true), 11);
    EXPECT_FALSE(loader.isRunning());
}

TEST_F(ThumbnailLoaderTest, RestartDropsTheOldPage)
{
    QList<ThumbJob> first, second;
    for (int i = 0; i < 6; ++i)
        first.push_back({i, picture(QString("a%1.png").arg(i), {1600, 1200}), true});
    for (int i = 0; i < 3; ++i)
        second.push_back({50 + i, picture(QString("b%1.png").arg(i), {80, 60}), true});
    ThumbnailLoader loader;
    QList<int> order;
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady, [&](const ThumbResult& r) { order << r.index; });
    QSignalSpy finished(&loader, &ThumbnailLoader::finished);
    // Nothing runs the event loop between the two starts, so the second replaces the first page
    // while its six larger pictures are still outstanding. Indexes from 50 up tell the pages
    // apart.
    loader.start(first, 40);
    loader.start(second, 40);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(order, (QList<int>{50, 51, 52}));
    // A dropped page sends no finished signal of its own; one signal stands for the page that
    // replaced it.
    EXPECT_EQ(finished.count(), 1);

    loader.start({}, 40);   // an empty page finishes at once
    // The count is read without waiting, so finished must have been emitted before start returned.
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(ThumbnailLoaderTest, RestartFromAReceiverDeliversTheNewPage)
{
    QList<ThumbJob> first, second;
    for (int i = 0; i < 4; ++i)
        first.push_back({i, picture(QString("c%1.png").arg(i), {40, 30}), true});
    for (int i = 0; i < 2; ++i)
        second.push_back({20 + i, picture(QString("d%1.png").arg(i), {40, 30}), true});
    ThumbnailLoader loader;
    QList<int> order;
    // Calls start from inside the signal that start's own results raise, so the loader must cope
    // with its job list being replaced while it is delivering. Index 0 occurs in the first page
    // alone, which keeps the restart from repeating.
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady, [&](const ThumbResult& r) {
        order << r.index;
        if (r.index == 0)
            loader.start(second, 40);
    });
    QSignalSpy finished(&loader, &ThumbnailLoader::finished);
    loader.start(first, 40);
    ASSERT_TRUE(finished.wait(10000));
    // Results 1, 2 and 3 must not follow, even if they were already decoded when result 0 went
    // out.
    EXPECT_EQ(order, (QList<int>{0, 20, 21}));
    EXPECT_EQ(finished.count(), 1);
}

namespace {

// The cache takes file names as bytes in the system's encoding, which matters for names such as
// the one with an accent below.
std::string bytesOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Sets access and modification time to whole seconds. ASSERT_EQ leaves just this helper when it
// fails; the calling test goes on.
void setMTime(const QString& path, time_t when)
{
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(bytesOf(path).c_str(), &times), 0);
}

} // namespace

TEST_F(ThumbnailLoaderTest, AValidSharedThumbnailIsScaledDownInsteadOfDecoding)
{
    const ThumbnailCache cache(dir.filePath("cache"));
    const QString path = picture("blue.jpg", {800, 600});
    // The time must be set before stampOf is called, because a later change of it makes the stored
    // entry stale.
    setMTime(path, 1000000);
    // A red thumbnail stands for the blue picture: only the cache can have shown it.
    QImage red(256, 192, QImage::Format_RGB32);
    red.fill(Qt::red);
    // 256 by 192 is 800 by 600 fitted into the 256 level. The stamp ties the entry to the file as
    // it is now.
    ASSERT_TRUE(cache.store(bytesOf(path), ThumbnailCache::stampOf(bytesOf(path)), red, {800, 600}, 256));

    ThumbResult r = makeThumbnail({1, path, false}, 148, &cache);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The cached image is scaled on: 192 * 148 / 256 = 111, the same size that decoding the
    // picture would give.
    EXPECT_EQ(r.bitmap.size(), QSize(148, 111));
    EXPECT_EQ(r.pictureSize, QSize(800, 600));
    EXPECT_EQ(r.bitmap.pixelColor(70, 50), QColor(Qt::red));
    // Smaller boxes use it too; without the cache the picture itself is read.
    EXPECT_EQ(makeThumbnail({1, path, false}, 62, &cache).bitmap.pixelColor(30, 20), QColor(Qt::red));
    // The picture was filled with a blue of 200 and the red thumbnail has none; the bound of 150
    // leaves room for JPEG loss.
    EXPECT_GT(makeThumbnail({1, path, false}, 148).bitmap.pixelColor(70, 50).blue(), 150);

    // Other programs may key a picture shown turned by its stored sides: the shown ones count.
    const QString turned = picture("turned.jpg", {300, 400});
    QImage tall(96, 128, QImage::Format_RGB32);
    tall.fill(Qt::green);
    ASSERT_TRUE(cache.store(bytesOf(turned), ThumbnailCache::stampOf(bytesOf(turned)), tall, {1200, 900}, 128));
    r = makeThumbnail({2, turned, false}, 100, &cache);
    // The file itself is 300 by 400, so 900 by 1200 can come from the cache entry alone: its 1200
    // by 900 is swapped because the thumbnail stands upright.
    EXPECT_EQ(r.pictureSize, QSize(900, 1200));
    EXPECT_EQ(r.bitmap.size(), QSize(74, 99));

    // Once the picture changes the thumbnail is stale: decoded again and replaced.
    setMTime(path, 2000000);
    r = makeThumbnail({1, path, false}, 148, &cache);
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.bitmap.pixelColor(70, 50).blue(), 150);
    const auto stamp = ThumbnailCache::stampOf(bytesOf(path));
    // A new cache object on the same folder finds the blue image, so the red entry was overwritten
    // on disk and not just passed over.
    EXPECT_GT(ThumbnailCache(dir.filePath("cache")).lookup(bytesOf(path), stamp, 148).pixelColor(100, 80).blue(), 150);
}

TEST_F(ThumbnailLoaderTest, DecodedPicturesAreStoredUprightAtTheLevelForOthers)
{
    const ThumbnailCache cache(dir.filePath("cache"));
    const QString portrait = dir.filePath("portrait one é.jpg");
    // Stored as 800 by 400 with orientation 6, a quarter turn, the picture is shown as 400 by 800.
    ASSERT_TRUE(test::saveJpegWithOrientation(test::halvesPicture({800, 400}), portrait, 6));
    struct Case { QString path; int box; QSize bitmap, stored; int level; };
    // The level is the smallest that covers the box: 62 goes to 128, 148 to 256 and 510 to 512.
    // The stored image is fitted to the level and not to the box, so the 1000 by 500 picture is
    // stored as 128 by 64 while the caller gets 61 by 30.
    const Case cases[] = {
        {portrait, 148, {74, 148}, {128, 256}, 256},
        {picture("wide.png", {1000, 500}), 62, {61, 30}, {128, 64}, 128},
        {picture("small.png", {40, 30}), 148, {148, 111}, {40, 30}, 256},  // kept at its own size
        {picture("big.png", {2000, 1000}), 510, {510, 255}, {512, 256}, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ThumbResult r = makeThumbnail({0, c.path, false}, c.box, &cache);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.bitmap.size(), c.bitmap);
        // A second reader of the cache accepts what was written, at the level's own folder.
        const std::string path = bytesOf(c.path);
        // Checks the place on disk as well as the lookup: the level picks the folder, and the file
        // name is derived from the URI of the picture's path.
        const QString file = dir.filePath("cache/" + ThumbnailCache::folderOf(c.level) + "/"
                                          + ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(path)));
        EXPECT_TRUE(QFile::exists(file));
        QSize pictureSize;
        const QImage stored =
            ThumbnailCache(dir.filePath("cache")).lookup(path, ThumbnailCache::stampOf(path), c.level, &pictureSize);
        EXPECT_EQ(stored.size(), c.stored);
        EXPECT_EQ(pictureSize, r.pictureSize);
    }
    // The stored portrait is 128 by 256, so rows 30 and 226 lie well inside the upper and lower
    // halves, away from the blurred edge at 128.
    const QImage upright = ThumbnailCache(dir.filePath("cache")).lookup(bytesOf(portrait), ThumbnailCache::stampOf(bytesOf(portrait)), 148);
    EXPECT_GT(QColor(upright.pixel(64, 30)).red(), 200);    // the left side turned to the top
    EXPECT_GT(QColor(upright.pixel(64, 226)).blue(), 200);
}

TEST_F(ThumbnailLoaderTest, UndecodablePicturesAreRecordedAndSkippedUntilTheyChange)
{
    const ThumbnailCache cache(dir.filePath("cache"));
    const QString broken = bytes("broken.png", "definitely not a png");
    // Fixed times make the broken and the mended file differ for certain, even if both are written
    // within the same second.
    setMTime(broken, 1000000);
    ThumbResult r = makeThumbnail({0, broken, false}, 148, &cache);
    EXPECT_FALSE(r.ok);
    const auto stamp = ThumbnailCache::stampOf(bytesOf(broken));
    EXPECT_TRUE(cache.failedBefore(bytesOf(broken), stamp));
    // The second try has to be answered from the failure record; its different error text is the
    // proof.
    r = makeThumbnail({0, broken, false}, 148, &cache);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("before")) << r.error.toStdString();

    // Mended: a new modification time, and it is read again.
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(broken, "PNG"));
    setMTime(broken, 2000000);
    r = makeThumbnail({0, broken, false}, 148, &cache);
    EXPECT_TRUE(r.ok) << r.error.toStdString();

    // Missing files and unknown extensions are no decode failures: nothing recorded.
    for (const QString& path : {dir.filePath("missing.jpg"), bytes("drawing.wmf", "x")}) {
        // A recorded failure would keep a file from being tried again while its stamp stays the
        // same, so these cases must leave no record.
        EXPECT_FALSE(makeThumbnail({0, path, false}, 148, &cache).ok);
        EXPECT_FALSE(cache.failedBefore(bytesOf(path), ThumbnailCache::stampOf(bytesOf(path)))) << path.toStdString();
    }
}
