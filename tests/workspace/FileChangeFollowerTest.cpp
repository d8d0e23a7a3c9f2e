/*
 * Checks that cached thumbnails follow their files through batches of renames and deletions. Real
 * pictures are cached, changed on disk and then reported to one follower. Its work has to be
 * waited for before the cache is inspected.
 */
#include "workspace/FileChangeFollower.h"

#include "support/SharedThumbnails.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalmora;
using namespace kalmora::test;

namespace {

std::string picture(const QTemporaryDir& dir, const char* name)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    const QString path = dir.filePath(QString::fromUtf8(name));
    EXPECT_TRUE(image.save(path, "PNG"));
    return QFile::encodeName(path).toStdString();
}

// ASSERT_TRUE returns from this helper alone, so the calling test runs on after a failed rename.
void rename(const std::string& from, const std::string& to)
{
    ASSERT_TRUE(QFile::rename(QFile::decodeName(from.c_str()), QFile::decodeName(to.c_str())));
}

} // namespace

TEST(FileChangeFollower, BatchesApplyInTheirOrderAndOnlyWhileTheCacheIsInUse)
{
    QTemporaryDir dir;
    const std::string a = picture(dir, "a.png"), b = dir.filePath("b é.png").toStdString(),
                      c = dir.filePath("c.png").toStdString(), gone = picture(dir, "gone.png");
    ASSERT_TRUE(cacheThumbnail(a));
    ASSERT_TRUE(cacheThumbnail(gone));
    FileChangeFollower follower;

    // Switched off: the files change, the cache does not.
    rename(a, b);
    follower.follow(false, {{{a, b}}, {}});
    follower.waitForDone();
    EXPECT_TRUE(hasThumbnailFile(a));
    EXPECT_FALSE(hasThumbnailFile(b));
    // Puts the file back under the name its thumbnail is cached for, so the next part starts from
    // a matching pair.
    rename(b, a);

    // A file moved twice in two batches ends under its last name.
    rename(a, b);
    follower.follow(true, {{{a, b}}, {}});
    rename(b, c);
    // Nothing waits between batches, so the a to b batch may run when the file is already at c.
    follower.follow(true, {{{b, c}}, {}});
    ASSERT_TRUE(QFile::remove(QString::fromStdString(gone)));
    follower.follow(true, {{}, {gone}});
    follower.waitForDone();
    EXPECT_TRUE(hasValidThumbnail(c));
    EXPECT_FALSE(hasThumbnailFile(a));
    EXPECT_FALSE(hasThumbnailFile(b));
    EXPECT_FALSE(hasThumbnailFile(gone));
}
