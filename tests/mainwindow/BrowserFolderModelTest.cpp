// The folder tree keeps its rows in place while the user points at it.

#include "mainwindow/BrowserFolderModel.h"
#include "mainwindow/MainWindowFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

TEST(BrowserFolderModelTest, NewFoldersWaitForTheirSortedPlaceWhileFrozen)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("m");
    QDir(dir.path()).mkpath("z");
    BrowserFolderModel model;
    model.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    const QModelIndex root = model.setRootPath(dir.path());
    const auto names = [&] {
        QStringList out;
        const QModelIndex r = model.index(dir.path());
        for (int i = 0; i < model.rowCount(r); ++i)
            out << model.fileName(model.index(i, 0, r));
        return out;
    };
    ASSERT_TRUE(test::waitFor([&] { return names() == QStringList{"m", "z"}; })) << names().join(",").toStdString();

    model.setFrozen(true);
    QDir(dir.path()).mkpath("a");
    ASSERT_TRUE(test::waitFor([&] { return names().size() == 3; }));
    test::waitFor([] { return false; }, 300);  // time for a re-sort, were it to come
    EXPECT_EQ(names().mid(0, 2), (QStringList{"m", "z"}));  // the rows under the mouse stayed

    model.setFrozen(false);
    EXPECT_TRUE(test::waitFor([&] { return names() == QStringList{"a", "m", "z"}; })) << names().join(",").toStdString();
    (void)root;
}

} // namespace
} // namespace kalmora
