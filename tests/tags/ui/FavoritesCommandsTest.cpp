/*
 * Drives the favourites commands against a fake main window that records saves, status lines and
 * navigation and plays back queued dialog answers. A test sets up the tree folder or the answers
 * first, runs a command, then compares the rows shown, the stored folders and what the fake
 * recorded. Adding and deleting finish within the call, while collation runs as a job and has to
 * be waited for before its rows are read.
 */
#include "support/FakeMainContext.h"
#include "support/StallRuns.h"
#include "support/TempFiles.h"
#include "tags/ui/FavoritesCommands.h"
#include "tags/Favorites.h"

#include <QTest>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

class FavoritesCommandsTest : public ::testing::Test {
protected:
    // An answer or message that was queued but never asked for fails the test here, so each test
    // also proves that its dialogs did open.
    ~FavoritesCommandsTest() override { EXPECT_TRUE(main.script().allAnswered()); }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < favs.lvFavs()->count(); ++i)
            out << favs.lvFavs()->item(i)->text();
        return out;
    }
    // Collation is a job: wait for its end.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !favs.collating(); }, 10000)); }

    test::TempFolder tmp;
    // Must stay above favs, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    test::FakeMainContext main;
    FavoritesCommands favs{main};
};

TEST_F(FavoritesCommandsTest, AddingFromTheTreeAndTheFolderDialog)
{
    favs.actFavAddExecute();  // no folder in the tree: nothing, not even a save
    EXPECT_EQ(main.settingsSaves, 0);

    const struct {
        const char* tree;    // folder selected in the browser tree, or null for the dialog
        const char* dialog;  // the dialog's answer; empty is Cancel
        // A running total, not the saves of one step: Cancel leaves it at 3, and adding a folder
        // that is already there still raises it.
        int saves;
    } steps[] = {
        {"/pics", nullptr, 1},
        {"/pics/", nullptr, 2},   // there already: no row, still saved
        {"/Pics", nullptr, 3},    // another folder on Linux
        {nullptr, "", 3},         // cancelled
        {nullptr, "/photos/2020", 4},
        {nullptr, "/pics", 5},
    };
    for (const auto& s : steps) {
        if (s.tree) {
            main.browserFolderPath = s.tree;
            favs.actFavAddExecute();
        } else {
            // The answer is queued before the command runs, because the dialog is asked within the
            // call.
            main.script().answerFolder(s.dialog);
            favs.actFavAddDirExecute();
        }
        EXPECT_EQ(main.settingsSaves, s.saves) << (s.tree ? s.tree : s.dialog);
    }
    EXPECT_EQ(rows(), (QStringList{"/pics/", "/Pics/", "/photos/2020/"}));
    EXPECT_EQ(favs.favorites(), (std::vector<std::string>{"/pics/", "/Pics/", "/photos/2020/"}));
}

// A folder whose settings line would be cut is refused whole, never kept cut.
TEST_F(FavoritesCommandsTest, AFolderTooLongForTheSettingsIsRefused)
{
    // Slash, kMaxFavoriteText - 2 letters and slash make exactly kMaxFavoriteText characters, the
    // longest text that is kept.
    const std::string longest = "/" + std::string(kMaxFavoriteText - 2, 'f') + "/";
    const std::string over = "/" + std::string(kMaxFavoriteText - 1, 'g');  // the separator makes it one too many
    const struct {
        std::string folder;
        bool kept;
    } cases[] = {{longest, true}, {over, false}, {over + "/", false}};
    for (const auto& c : cases) {
        if (!c.kept)
            main.script().expectMessage(QStringLiteral("too long to be kept in the favorites"));
        main.browserFolderPath = c.folder;
        favs.actFavAddExecute();
    }
    EXPECT_EQ(favs.favorites(), std::vector<std::string>{longest});
    // Only the folder that was kept caused a save; a refusal does not save, unlike adding a folder
    // already listed.
    EXPECT_EQ(main.settingsSaves, 1);
    EXPECT_TRUE(main.script().shown().last().contains(QString::fromStdString(over)));
}

TEST_F(FavoritesCommandsTest, DeleteAsksAndOpenGoesToTheBrowser)
{
    // Fills the list without saving it, which is why the save count is still 0 after the refused
    // deletion below.
    favs.appendFavorites({"/a/", "/b/"});
    EXPECT_EQ(rows(), (QStringList{"/a/", "/b/"}));

    favs.actFavDeleteExecute();  // nothing selected
    favs.lvFavsDblClick();
    favs.lvFavs()->setCurrentRow(0);
    main.script().answerQuestion(false);
    favs.actFavDeleteExecute();
    EXPECT_EQ(main.script().shown().last(),
              "Are You Sure?\n\nRemove /a/ from the favorites (the folder and its pictures stay).");
    EXPECT_EQ(main.settingsSaves, 0);
    EXPECT_TRUE(main.navigated.empty());

    // The mouse events below need a view that is laid out on screen, since the click position is
    // taken from the item's rectangle.
    favs.favoritesPanel()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(favs.favoritesPanel()));
    const QPoint at = favs.lvFavs()->visualItemRect(favs.lvFavs()->item(1)).center();
    // The click also makes /b/ the current row, and the next deletion relies on that: it removes
    // /b/ and leaves /a/.
    QTest::mouseClick(favs.lvFavs()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(favs.lvFavs()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(main.navigated, std::vector<std::string>{"/b/"});

    main.script().answerQuestion(true);
    favs.actFavDeleteExecute();
    EXPECT_EQ(rows(), QStringList{"/a/"});
    favs.lvFavs()->setCurrentRow(0);
    main.script().answerQuestion(true);
    favs.actFavDeleteExecute();  // the only one
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(favs.favorites().empty());
    EXPECT_EQ(main.settingsSaves, 2);
}

TEST_F(FavoritesCommandsTest, CollateListsThePicturesDirectlyInTheFavourites)
{
    const std::string a = tmp.write("a/x.jpg"), b = tmp.write("b/y.PNG");
    tmp.write("a/sub/deep.jpg");
    tmp.write("a/notes.txt");
    favs.appendFavorites({tmp.path("b/"), tmp.path("missing/"), tmp.path("a/")});
    // The old rows, the selection and the state get values that differ from those expected at the
    // end, so each reset by the collation can be seen.
    main.setFiles({"/old/one.jpg", "/old/two.jpg"});
    main.selectRow(1, true);
    main.state().FCurrentIndex = 1;
    main.state().FThumbsDirty = false;
    main.state().FLastBrowsedPath = "/old/";
    main.showViewPage(ViewPage::Gallery);

    favs.actFavCollateExecute();
    settle();
    ASSERT_EQ(main.fileList().count(), 2);
    // b stands first among the favourites, so its picture comes first; the missing folder between
    // b and a is passed over without ending the run. The type is found although the extension is
    // in capitals.
    const FileRow& first = main.fileList().row(0);
    EXPECT_EQ(first.fullPath(), b);
    EXPECT_EQ(first.type, "Portable Network Graphics Image");
    EXPECT_EQ(first.icon, 5);
    EXPECT_EQ(first.tags, "");
    EXPECT_EQ(main.fileList().fullPath(1), a);
    EXPECT_EQ(main.viewPage(), ViewPage::List);
    EXPECT_EQ(main.selectedRow(), -1);  // collation selects no row
    EXPECT_EQ(main.state().FCurrentIndex, 0);
    EXPECT_TRUE(main.state().FThumbsDirty);
    EXPECT_EQ(main.state().FLastBrowsedPath, "");
    EXPECT_EQ(main.displayed.last(), 0);
    EXPECT_EQ(main.statusLines.last(), "Completed Collation");
    EXPECT_TRUE(main.statusLines.contains("Collateing files from Favorites List.... 1"));
    EXPECT_EQ(main.progressMax, 1);
    EXPECT_EQ(favs.favorites().size(), 3u);  // favourites unchanged
}

TEST_F(FavoritesCommandsTest, CollatingNoFavouritesEmptiesTheList)
{
    main.setFiles({"/old/one.jpg"});
    // An index beyond the single row: it must go back to 0 even when the collation brings no rows.
    main.state().FCurrentIndex = 3;
    favs.actFavCollateExecute();
    settle();
    EXPECT_TRUE(main.fileList().isEmpty());
    EXPECT_EQ(main.state().FCurrentIndex, 0);
    // Compares the whole record: with no folders to go through, there is no counting line before
    // the final one.
    EXPECT_EQ(main.statusLines, QStringList{"Completed Collation"});
    EXPECT_FALSE(main.progressVisible);
}

// Over a favourite that stops answering: the window runs on, the released drive gives the
// rows a free one does, and Stop ends the collation short of them.
TEST_F(FavoritesCommandsTest, CollateOnAStallingDriveComesWholeOrStopsShort)
{
    for (const char* name : {"served/a/p0.jpg", "served/a/p1.png", "served/b/q0.jpg", "served/b/q1.gif"})
        tmp.write(name);
    test::StallMount mount(tmp.path("served"));
    KALMORA_NEED_MOUNT(mount);
    favs.appendFavorites({mount.path("a/"), mount.path("b/")});
    const auto rows = [&] {
        std::vector<std::string> out;
        for (const FileRow& row : main.fileList().rows())
            out.push_back(row.fullPath());
        return out;
    };
    // Reading folder b is what stalls, so a, the folder before it, can still be read. The list is
    // emptied before the command starts, so that rows of an earlier run cannot pass for new ones.
    const test::StallOutcome got = test::RunStalled(
        mount, main.jobs(),
        {test::StallFs::Op::Readdir, "b", [&] { main.setFiles({}); }, [&] { favs.actFavCollateExecute(); },
         [&] { return favs.collating(); }, rows});
    EXPECT_EQ(got.free.size(), 4u);
    // A stopped run may hold fewer rows than the free run's four, but only rows that the free run
    // has too, and in the same order.
    EXPECT_TRUE(test::IsSubsequence(got.stopped, got.free));
    EXPECT_LT(got.stopped.size(), got.free.size());
    EXPECT_EQ(main.statusLines.last(), "Completed Collation");
    EXPECT_FALSE(main.jobs().busy());
}

} // namespace
} // namespace kalmora
