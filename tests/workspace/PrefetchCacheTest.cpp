#include "workspace/PrefetchCache.h"

#include "pictures/ThumbLayout.h"
#include "workspace/JobRunner.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalmora;

namespace {

class PrefetchCacheTest : public ::testing::Test {
protected:
    QString picture(const QString& name, QSize size, QColor colour = Qt::darkCyan)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(dir.filePath(name)));
        return dir.filePath(name);
    }
    QStringList pictures(int n, QSize size)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << picture(QStringLiteral("p%1.png").arg(i), size);
        return paths;
    }
    // What show answers, waited for as the window would.
    PictureHandle shown(const QString& path, QSize box, QObject* owner = nullptr)
    {
        PictureHandle got;
        cache.show(owner ? owner : &view, path, box, [&got](PictureHandle p) { got = std::move(p); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got != nullptr; }, 10000)) << path.toStdString();
        return got;
    }
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.busy(); }, 10000)); }

    QTemporaryDir dir;
    JobRunner jobs;
    PrefetchCache cache{jobs};
    QObject view;
    const QSize box{100, 100};
};

} // namespace

TEST(PrefetchAround, AimsAheadInTheDirectionOfTravelThenBehind)
{
    struct Case { int current, count, direction; std::vector<int> expected; };
    const Case cases[] = {
        {5, 10, 1, {6, 7, 4}},
        {5, 10, -1, {4, 3, 6}},
        {9, 10, 1, {0, 1, 8}},    // wraps at the end
        {0, 10, -1, {9, 8, 1}},   // and at the start
        {0, 3, 1, {1, 2}},        // each once
        {0, 2, -1, {1}},
        {0, 1, 1, {}},
        {0, 0, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrefetchCache::around(c.current, c.count, c.direction), c.expected)
            << c.current << " of " << c.count << " going " << c.direction;
}

TEST(PrefetchAround, AStrideAimsAtPicturesThatStayPutAsTheKeyMovesOn)
{
    // Every fourth picture from 10 on, two ahead, none behind; the same ones until the key
    // reaches the first of them.
    struct Case { int current, count, direction; std::vector<int> expected; };
    const Case cases[] = {
        {10, 100, 1, {14, 18}},
        {11, 100, 1, {14, 18}},
        {13, 100, 1, {14, 18}},
        {14, 100, 1, {18, 22}},
        {17, 100, -1, {14, 10}},
        {14, 100, -1, {10, 6}},
        {97, 100, 1, {98, 2}},    // across the end
        {1, 100, -1, {98, 94}},   // and the start
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrefetchCache::around(c.current, c.count, c.direction, 2, 1, 4, 10), c.expected)
            << c.current << " going " << c.direction;
}

TEST_F(PrefetchCacheTest, HeldKeysThatOutrunDecodingSpreadTheWindowUntilLetGo)
{
    const QStringList p = pictures(30, {64, 48});
    // Keys every 33 ms, a decode 400 ms, two at once: a picture is ready every 200 ms, the key
    // moves six on meanwhile; with some to spare, every eighth is decoded.
    cache.setPace(33, 400, 60000);
    EXPECT_EQ(cache.aimAround(0, 30, 1), (std::vector<int>{8, 16}));
    EXPECT_EQ(cache.stride(), 8);
    EXPECT_EQ(cache.aimAround(3, 30, 1), (std::vector<int>{8, 16}));
    QStringList aimed{p[8], p[16]};
    cache.aim(aimed, box);

    // A picture the key passes over is not decoded while the key is held...
    PictureHandle got;
    cache.show(&view, p[3], box, [&got](PictureHandle h) { got = std::move(h); });
    settle();
    EXPECT_TRUE(cache.holds(p[8], box));
    EXPECT_TRUE(cache.holds(p[16], box));
    EXPECT_FALSE(got);
    EXPECT_TRUE(cache.waiting(&view));
    // ...and is once the key stops on it; the window closes up again.
    cache.setPace(0, 400, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return got != nullptr; }, 10000));
    EXPECT_EQ(got->shownSize, QSize(64, 48));
    EXPECT_EQ(cache.aimAround(3, 30, 1), (std::vector<int>{4, 5, 2}));

    // Decodes that keep up leave the window as it is.
    cache.setPace(100, 50, 60000);
    EXPECT_EQ(cache.aimAround(3, 30, 1), (std::vector<int>{4, 5, 2}));

    // Real keys: the pace ends on its own a little after the last one, and the one who held
    // them is told to aim afresh.
    QSignalSpy ended(&cache, &PrefetchCache::paceEnded);
    cache.setPace(20, 400, 60000);
    cache.stepped(&view);
    EXPECT_GT(cache.aimAround(4, 30, 1).front(), 5);
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(ended.front().front().value<QObject*>(), &view);
    EXPECT_EQ(cache.stride(), 1);
}

TEST_F(PrefetchCacheTest, DecodesAtTheShownSizeOrWholeAndKeepsTheOwnSize)
{
    const QString path = picture("wide.png", {1200, 800});
    const PictureHandle fitted = shown(path, {300, 300});
    EXPECT_EQ(fitted->image.size(), QSize(300, 200));
    EXPECT_EQ(fitted->shownSize, QSize(1200, 800));
    const PictureHandle whole = shown(path, {});
    EXPECT_EQ(whole->image.size(), QSize(1200, 800));
    const PictureHandle small = shown(picture("small.png", {40, 20}), {300, 300});
    EXPECT_EQ(small->image.size(), QSize(40, 20));   // never enlarged
}

TEST_F(PrefetchCacheTest, ADirectionChangeReaimsAndDropsWhatIsBehind)
{
    const QStringList p = pictures(8, {64, 48});
    const auto paths = [&p](std::vector<int> indices) {
        QStringList out;
        for (int i : indices)
            out << p[i];
        return out;
    };
    shown(p[4], box);
    cache.aim(paths(PrefetchCache::around(4, 8, 1)), box);
    settle();
    for (int i : {5, 6, 3})
        EXPECT_TRUE(cache.holds(p[i], box)) << i;

    // Stepping back to 3: now 2 and 1 lie ahead, 4 behind; 6 is far and goes.
    shown(p[3], box);
    cache.aim(paths(PrefetchCache::around(3, 8, -1)), box);
    EXPECT_FALSE(cache.holds(p[6], box));
    EXPECT_FALSE(cache.holds(p[5], box));
    settle();
    for (int i : {2, 1, 4, 3})
        EXPECT_TRUE(cache.holds(p[i], box)) << i;

    // What was decoded ahead is handed out without a decode.
    const int before = cache.decodesStarted();
    EXPECT_EQ(shown(p[2], box)->shownSize, QSize(64, 48));
    EXPECT_EQ(cache.decodesStarted(), before);
}

TEST_F(PrefetchCacheTest, TheBudgetHolds)
{
    struct Case { int mb; qint64 budget; };
    for (const Case& c : {Case{1, 16}, Case{256, 256}, Case{1 << 20, 4096}}) {
        cache.setBudgetMB(c.mb);
        EXPECT_EQ(cache.budgetBytes(), c.budget * 1024 * 1024) << c.mb;
    }
    // Whole pictures of 4 MB each against 16 MB: the nearest fit, the far ones are not read.
    cache.setBudgetMB(16);
    const QStringList p = pictures(9, {1024, 1024});
    shown(p[0], {});
    cache.aim(p.mid(1), {});
    settle();
    EXPECT_LE(cache.heldBytes(), cache.budgetBytes());
    EXPECT_TRUE(cache.holds(p[0], {}));   // on show
    EXPECT_TRUE(cache.holds(p[1], {}));   // nearest
    EXPECT_FALSE(cache.holds(p[8], {}));
    EXPECT_LT(cache.decodesStarted(), 9);

    // A smaller budget sheds the far end of the window, never what is on show.
    cache.setBudgetMB(64);
    cache.aim(p.mid(1), {});
    settle();
    EXPECT_TRUE(cache.holds(p[8], {}));
    cache.setBudgetMB(16);
    EXPECT_LE(cache.heldBytes(), cache.budgetBytes());
    EXPECT_TRUE(cache.holds(p[0], {}));
    EXPECT_TRUE(cache.holds(p[1], {}));
    EXPECT_FALSE(cache.holds(p[8], {}));
}

TEST_F(PrefetchCacheTest, AChangedOrDeletedFileIsDecodedAfresh)
{
    const QString path = picture("p.png", {64, 48}, Qt::red);
    cache.aim({path}, box);
    settle();
    ASSERT_TRUE(cache.holds(path, box));

    picture("p.png", {60, 40}, Qt::blue);   // replaced after it was decoded ahead
    const PictureHandle changed = shown(path, box);
    EXPECT_EQ(changed->shownSize, QSize(60, 40));
    EXPECT_EQ(changed->image.pixelColor(5, 5), QColor(Qt::blue));

    // Rewritten with the same size, so only the time may tell.
    picture("p.png", {60, 40}, Qt::green);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(shown(path, box)->image.pixelColor(5, 5), QColor(Qt::green));

    ASSERT_TRUE(QFile::remove(path));
    const PictureHandle gone = shown(path, box);
    EXPECT_TRUE(gone->missing);
    EXPECT_TRUE(gone->image.isNull());
}

TEST_F(PrefetchCacheTest, AFailedDecodeIsAnsweredAndRememberedAndDoesNotStallTheNext)
{
    QFile bad(dir.filePath("broken.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    const QString good = picture("good.png", {64, 48});

    // Both asked for at once, the broken one first: each gets its answer.
    QObject other;
    PictureHandle failed, next;
    cache.show(&view, bad.fileName(), box, [&](PictureHandle p) { failed = std::move(p); });
    cache.show(&other, good, box, [&](PictureHandle p) { next = std::move(p); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed && next; }, 10000));
    EXPECT_TRUE(failed->image.isNull());
    EXPECT_FALSE(failed->error.isEmpty());
    EXPECT_FALSE(failed->missing);
    EXPECT_EQ(next->shownSize, QSize(64, 48));

    // Asked again unchanged, the failure is not decoded a second time.
    const int before = cache.decodesStarted();
    EXPECT_TRUE(shown(bad.fileName(), box)->image.isNull());
    EXPECT_EQ(cache.decodesStarted(), before);
}

TEST_F(PrefetchCacheTest, ASlightlySmallerBoxAskedWhileDecodingIsMadeFromTheLargerOne)
{
    const QString path = picture("wide.png", {1200, 800});
    // The page settles a little smaller before the first decode lands.
    PictureHandle got;
    cache.show(&view, path, {300, 300}, [](PictureHandle) {});
    cache.show(&view, path, {290, 290}, [&got](PictureHandle p) { got = std::move(p); });
    // Waited for alone as a first picture is: the window around it waits for it.
    const QStringList around = pictures(2, {64, 48});
    cache.aim(around, {290, 290});
    EXPECT_EQ(cache.decodesStarted(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got != nullptr; }, 10000));
    EXPECT_EQ(got->image.size(), FitWithin(1200, 800, 290, 290));   // as a decode into it fits
    EXPECT_EQ(got->shownSize, QSize(1200, 800));
    settle();
    EXPECT_EQ(cache.decodesStarted(), 3);
    cache.aim({}, {290, 290});
    // A larger box than the one being decoded is decoded for itself.
    got = nullptr;
    cache.show(&view, path, {600, 600}, [&got](PictureHandle p) { got = std::move(p); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got != nullptr; }, 10000));
    EXPECT_EQ(got->image.size(), QSize(600, 400));
    EXPECT_EQ(cache.decodesStarted(), 4);
}

TEST_F(PrefetchCacheTest, ALaterShowSupersedesOneNotYetAnswered)
{
    const QStringList p = pictures(3, {64, 48});
    std::vector<QString> answered;
    for (const QString& path : p)
        cache.show(&view, path, box, [&answered, path](PictureHandle) { answered.push_back(path); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.waiting(&view); }, 10000));
    settle();
    EXPECT_EQ(answered, std::vector<QString>{p[2]});
}
