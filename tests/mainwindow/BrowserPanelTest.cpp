// The browser panel on its own, over a stand-in window.

#include "mainwindow/BrowserPanel.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/FakeMainContext.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

// Lists through the panel when asked, as the real window does when it is not building.
class ListingContext : public test::FakeMainContext {
public:
    BrowserPanel* panel = nullptr;
    void tvBrowserClick() override
    {
        FakeMainContext::tvBrowserClick();
        if (panel)
            panel->tvBrowserClick();
    }
};

// Clicks reach the list through the window (which refuses while it builds); the same
// folder is listed once, and a double click lists it again with fresh thumbnails.
TEST(BrowserPanelTest, ClickedFoldersAreListedThroughTheWindowOnce)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a");
    QDir(dir.path()).mkpath("b");
    for (const char* name : {"a/x.png", "a/notes.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ListingContext main;
    BrowserPanel panel(main, {});
    main.panel = &panel;
    panel.resize(400, 600);
    panel.show();
    panel.setRootAndPath(pathFromQ(dir.path()), pathFromQ(dir.path()));
    QTreeView* tree = panel.tree();
    QAbstractItemModel* model = tree->model();
    ASSERT_TRUE(test::waitFor([&] { return model->rowCount(tree->rootIndex()) == 2; }));
    const QModelIndex a = model->index(0, 0, tree->rootIndex());
    ASSERT_EQ(a.data().toString(), "a");

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(a).center());
    EXPECT_EQ(main.browserClicks, 1);
    EXPECT_EQ(panel.path(), pathFromQ(dir.filePath("a")) + "/");
    ASSERT_EQ(main.fileList().count(), 1);
    EXPECT_EQ(main.fileList().fullPath(0), pathFromQ(dir.filePath("a/x.png")));
    EXPECT_EQ(main.lastBuildIcons.size(), 1u);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(a).center());
    EXPECT_EQ(main.lastBuildIcons.size(), 1u);

    main.state().FThumbsDirty = false;
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(a).center());
    EXPECT_EQ(main.lastBuildIcons.size(), 2u);
    EXPECT_TRUE(main.state().FThumbsDirty);
}

} // namespace
} // namespace kalmora
