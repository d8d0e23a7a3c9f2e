// The folder tree's model: folders only, rows kept in place while the user points at
// them, and changes in a busy folder read once they settle.

#include "mainwindow/BrowserFolderModel.h"
#include "mainwindow/MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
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
    QModelIndex root;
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
    EXPECT_TRUE(model.indexOf(dir.filePath("k")).isValid());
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
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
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
    // The tree also shows the folders above this one (/tmp among them), where other
    // programs and tests come and go meanwhile: only this folder's rows count.
    const QPersistentModelIndex here = model.indexOf(dir.path());
    const auto underHere = [&](const QSignalSpy& spy) {
        int n = 0;
        for (const QList<QVariant>& args : spy)
            n += args.at(0).value<QModelIndex>() == here;
        return n;
    };
    EXPECT_EQ(underHere(removed), 1);
    EXPECT_EQ(underHere(inserted), 0);
    EXPECT_EQ(layout.count(), 0);
}

} // namespace
} // namespace kalmora
