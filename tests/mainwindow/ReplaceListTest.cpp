// A new working list, from paths or from rows a command made: the views, the selection and
// the browser's last folder follow the list's origin.

#include "mainwindow/MainWindowFixture.h"
#include "workspace/FileListBuild.h"

namespace kalmora {
namespace {

using namespace test;

// One row of the table below: how the list is handed over and what must hold afterwards. For lists
// made from rows the test itself sets the icon from traitsOf, so there the icon column checks that
// table.
struct OriginCase {
    ListOrigin origin;
    bool fromPaths;
    int icon;
    bool firstSelected;
    bool keepsBrowsedFolder;
    ViewPage page;  // shown afterwards; the gallery was shown before
};

TEST_F(MainWindowTest, ANewListEndsAsItsOriginSays)
{
    makePicture(pic("a.png"), 6, 4);
    makePicture(pic("b.png"), 4, 6);
    TfrmMain& w = start();
    // gone.png is never created, so three paths must give two rows, with b.png as row 1.
    const std::vector<std::string> paths = {pathFromQ(pic("a.png")), pathFromQ(pic("gone.png")), pathFromQ(pic("b.png"))};
    const OriginCase cases[] = {
        {ListOrigin::Search, true, 5, true, false, ViewPage::Gallery},
        {ListOrigin::Tag, true, 7, true, false, ViewPage::List},
        {ListOrigin::Dropped, true, 0, true, true, ViewPage::List},
        {ListOrigin::Renamer, true, 0, true, true, ViewPage::Gallery},
        {ListOrigin::TextList, false, 6, true, true, ViewPage::Gallery},
        {ListOrigin::Favorites, false, 5, false, false, ViewPage::Gallery},
        {ListOrigin::SetFile, false, 4, false, true, ViewPage::Gallery},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(int(c.origin));
        w.showViewPage(ViewPage::Gallery);
        w.ClearSelection();
        // These starting values differ from the expected ones, so a field left alone shows up: the
        // current index must go from 5 to 0, the info index from 3 to -1 and the dirty flag from
        // false to true.
        w.state().FLastBrowsedPath = "/kept/";
        w.state().FCurrentIndex = 5;
        w.state().FLastInfoIndex = 3;
        w.state().FThumbsDirty = false;
        if (c.fromPaths) {
            w.replaceList(paths, c.origin);
            // A list from paths may still be building when the call returns; one from rows is
            // checked without waiting.
            waitForList();
        } else {
            std::vector<FileRow> rows;
            // A missing file gives no row, so gone.png drops out here.
            for (const std::string& p : paths)
                if (std::optional<FileRow> row = makeFileRow(p, traitsOf(c.origin).icon, {}))
                    rows.push_back(*row);
            w.replaceList(std::move(rows), c.origin);
        }
        ASSERT_EQ(w.fileList().count(), 2);
        EXPECT_EQ(w.fileList().row(1).icon, c.icon);
        EXPECT_EQ(w.selectedRows(), c.firstSelected ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(w.state().FCurrentIndex, 0);
        EXPECT_EQ(w.state().FLastInfoIndex, -1);
        EXPECT_TRUE(w.state().FThumbsDirty);
        // For Tag, \"/kept/\" must end up empty; for Dropped it must stay.
        EXPECT_EQ(w.state().FLastBrowsedPath, c.keepsBrowsedFolder ? "/kept/" : "");
        EXPECT_EQ(w.viewPage(), c.page);
    }

    // Emptied: no rows, the list view in front, and the browser's folder is not forgotten.
    w.showViewPage(ViewPage::Thumbs);
    // Set again, since the last case's outcome should not decide this check.
    w.state().FLastBrowsedPath = "/kept/";
    // The spelled-out vector type picks the overload that takes rows.
    w.replaceList(std::vector<FileRow>{}, ListOrigin::Emptied);
    EXPECT_TRUE(w.fileList().isEmpty());
    EXPECT_TRUE(w.selectedRows().empty());
    EXPECT_EQ(w.viewPage(), ViewPage::List);
    EXPECT_EQ(w.state().FLastBrowsedPath, "/kept/");
}

} // namespace
} // namespace kalmora
