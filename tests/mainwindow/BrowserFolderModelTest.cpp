// The folder tree's model: folders only, rows kept in place while the user points at
// them, and changes in a busy folder read once they settle.

#include "mainwindow/BrowserFolderModel.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/StallMount.h"
#include "support/TempFiles.h"
#include "support/WindowProbe.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

class BrowserFolderModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"m", "z", ".hidden"})
            QDir(dir.path()).mkpath(name);
        QFile f(dir.filePath("file.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        model.setSettleTime(20);
        root = model.setRootPath(dir.path());
        ASSERT_TRUE(test::waitFor([&] { return !model.reading(); }));
        // The folders above may be read first: the tests start from this folder's own rows.
        ASSERT_TRUE(test::waitFor([&] { return names() == QStringList{"m", "z"}; })) << names().join(",").toStdString();
    }
    QStringList names()
    {
        QStringList out;
        const QModelIndex r = model.indexOf(dir.path());
        for (int i = 0; i < model.rowCount(r); ++i)
            out << model.fileName(model.index(i, 0, r));
        return out;
    }
    QTemporaryDir dir;
    BrowserFolderModel model;
    QPersistentModelIndex root;
};

TEST_F(BrowserFolderModelTest, ShowsVisibleFoldersSortedAndFindsThemByPath)
{
    EXPECT_EQ(names(), (QStringList{"m", "z"}));
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(model.filePath(root), dir.path());
    const QModelIndex z = model.indexOf(dir.filePath("z") + "/");
    EXPECT_EQ(model.filePath(z), dir.filePath("z"));
    EXPECT_EQ(model.parent(z), root);
    for (const char* missing : {"file.txt", ".hidden", "none"})
        EXPECT_FALSE(model.indexOf(dir.filePath(missing)).isValid()) << missing;
    // A folder made since its parent was read is found all the same.
    QDir(dir.path()).mkpath("k");
    EXPECT_TRUE(test::waitFor([&] { return model.indexOf(dir.filePath("k")).isValid(); }));
    EXPECT_EQ(names(), (QStringList{"k", "m", "z"}));
}

TEST_F(BrowserFolderModelTest, NewFoldersWaitForTheirSortedPlaceWhileFrozen)
{
    model.setFrozen(true);
    QDir(dir.path()).mkpath("a");
    ASSERT_TRUE(test::waitFor([&] { return names().size() == 3; }));
    EXPECT_EQ(names(), (QStringList{"m", "z", "a"}));  // the rows under the mouse stayed
    const QPersistentModelIndex z = model.indexOf(dir.filePath("z"));

    model.setFrozen(false);
    EXPECT_EQ(names(), (QStringList{"a", "m", "z"}));
    EXPECT_EQ(z.row(), 2);
    EXPECT_EQ(model.fileName(z), "z");
}

// Files coming and going change no row; a folder that goes takes its row with it.
TEST_F(BrowserFolderModelTest, ChurnOfFilesLeavesTheRowsAloneAndGoneFoldersGo)
{
    // The tree also shows the folders above this one (/tmp among them), where other
    // programs and tests come and go meanwhile: only this folder's rows count, told by its
    // path when the signal comes (its row among the others there moves as they come and go).
    int removedHere = 0, insertedHere = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                     [&](const QModelIndex& parent) { removedHere += model.filePath(parent) == dir.path(); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [&](const QModelIndex& parent) { insertedHere += model.filePath(parent) == dir.path(); });
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    for (int i = 0; i < 20; ++i) {
        QFile f(dir.filePath(QString("churn%1.jpg").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        f.remove();
    }
    QDir(dir.path()).rmdir("m");
    ASSERT_TRUE(test::waitFor([&] { return names() == QStringList{"z"}; })) << names().join(",").toStdString();
    EXPECT_EQ(removedHere, 1);
    EXPECT_EQ(insertedHere, 0);
    EXPECT_EQ(layout.count(), 0);
}

// A path revealed before the folders on the way are read shows at once; the folders on
// the way show "reading..." while read, and a revealed folder that is not there goes.
TEST_F(BrowserFolderModelTest, RevealedPathsShowAtOnceAndGoWhenNotThere)
{
    QDir(dir.path()).mkpath("m/deep/er");
    BrowserFolderModel fresh;
    const QPersistentModelIndex er = fresh.revealPath(dir.filePath("m/deep/er"));
    const QPersistentModelIndex ghost = fresh.revealPath(dir.filePath("m/ghost"));
    ASSERT_TRUE(er.isValid());
    ASSERT_TRUE(ghost.isValid());
    const QModelIndex deep = er.parent();
    EXPECT_EQ(fresh.filePath(er), dir.filePath("m/deep/er"));
    ASSERT_TRUE(fresh.reading());
    bool sawReading = false;
    for (int i = 0; i < fresh.rowCount(deep); ++i)
        sawReading = sawReading || fresh.data(fresh.index(i, 0, deep)).toString() == "reading...";
    EXPECT_TRUE(sawReading);

    ASSERT_TRUE(test::waitFor([&] { return !fresh.reading(); }));
    EXPECT_TRUE(er.isValid());
    EXPECT_FALSE(ghost.isValid());
    EXPECT_EQ(fresh.rowCount(deep), 1);
    EXPECT_EQ(fresh.fileName(fresh.index(0, 0, deep)), "er");
}

} // namespace
} // namespace kalmora

namespace kalmora {
namespace {

// A folder on a drive that does not answer shows "reading..." while the rest of the tree
// reads on; its subfolders come when the drive answers.
TEST(BrowserFolderModelStall, ASilentFolderShowsReadingWhileTheRestReadsOn)
{
    test::TempFolder src;
    for (const char* name : {"a/x/1.jpg", "a/y/2.jpg", "b/z/3.jpg"})
        src.write(name);
    test::StallMount mount(src.path());
    KALMORA_NEED_MOUNT(mount);
    BrowserFolderModel model;
    const QString top = QString::fromStdString(mount.path());
    model.setRootPath(top);
    ASSERT_TRUE(test::waitFor([&] { return !model.reading(); }));
    mount.fs().hold(test::StallFs::Op::Readdir, "a");

    test::WindowProbe probe;
    const QModelIndex a = model.indexOf(top + "/a"), b = model.indexOf(top + "/b");
    ASSERT_TRUE(a.isValid() && b.isValid());
    model.fetchMore(a);
    model.fetchMore(b);
    ASSERT_EQ(model.rowCount(a), 1);
    EXPECT_EQ(model.data(model.index(0, 0, a)).toString(), "reading...");
    EXPECT_EQ(model.flags(model.index(0, 0, a)), Qt::NoItemFlags);
    EXPECT_TRUE(test::waitFor([&] { return model.rowCount(b) == 1 && model.fileName(model.index(0, 0, b)) == "z"; }));
    QTest::qWait(100);
    EXPECT_EQ(model.data(model.index(0, 0, a)).toString(), "reading...");
    EXPECT_LT(probe.longestGapMs(), test::kLongestTurnMs);

    mount.fs().release();
    ASSERT_TRUE(test::waitFor([&] { return !model.reading(); }));
    ASSERT_EQ(model.rowCount(a), 2);
    EXPECT_EQ(model.fileName(model.index(0, 0, a)), "x");
    EXPECT_EQ(model.fileName(model.index(1, 0, a)), "y");
}

} // namespace
} // namespace kalmora
