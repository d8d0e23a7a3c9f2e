/*
 * Checks three sources for the main window's file list: a search by name, the contents of chosen
 * folders, and a text file of paths. A test sets the widgets of a panel or scripts a file picker,
 * starts the work with a click or a command, waits with settle() and reads the rows back from the
 * fake main window. Saving and restoring the panels' settings and the text files is covered too,
 * as are files that cannot be read or written. The last test runs all three sources on a drive
 * that stalls.
 */
#include "tools/ui/DirListPanel.h"
#include "tools/ui/ListSourceCommands.h"
#include "tools/ui/SearchPanel.h"

#include "workspace/Settings.h"
#include "support/FakeMainContext.h"
#include "support/StallRuns.h"
#include "tools/ToolsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kalmora;
using test::contents;
using test::FakeMainContext;
using test::ToolFolder;

namespace {

// The names are sorted, so a test compares which files were found without depending on the order
// in which a folder is read.
std::vector<std::string> names(FakeMainContext& main)
{
    std::vector<std::string> out;
    for (const FileRow& row : main.fileList().rows())
        out.push_back(row.fileName);
    std::sort(out.begin(), out.end());
    return out;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The commands work as jobs: wait for the end of one.
template <class Owner>
void settle(const Owner& owner)
{
    // A failed ASSERT leaves only this helper and not the test that called it, so after a timeout
    // the checks that follow still run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.running(); }, 10000));
}

} // namespace

TEST(SearchPanel, FindsByNameAndKeepsEachTermOnceInTheHistory)
{
    ToolFolder dir;
    for (const char* name : {"Cat01.jpg", "tomcat.PNG", "dog.gif"})
        dir.text(name, "x");
    FakeMainContext main;
    SearchPanel panel(main);
    panel.deDir->setText(q(dir.path()));
    // Index 1 is the "Containing" search. Upper and lower case do not matter, so "CAT" finds both
    // Cat01.jpg and tomcat.PNG.
    panel.cboSearchType->setCurrentIndex(1);
    // The list no longer shows a browsed folder after a search, so a remembered path has to be
    // cleared; a value is put in first to make that visible.
    main.state().FLastBrowsedPath = "/somewhere/";

    panel.txtSearchTerm->setEditText("CAT");
    panel.BitBtn1->click();
    settle(panel);
    EXPECT_EQ(names(main), (std::vector<std::string>{"Cat01.jpg", "tomcat.PNG"}));
    // lastBuildIcons gains one entry for each time the list is built, so it shows both the icon
    // used and the number of builds.
    EXPECT_EQ(main.lastBuildIcons, std::vector<int>{5});
    EXPECT_EQ(main.fileList().row(0).icon, 5);
    EXPECT_TRUE(main.state().FLastBrowsedPath.empty());

    // This differs from the first term only in case. The search runs again, but the history must
    // keep the one entry "CAT".
    panel.txtSearchTerm->setEditText("cat");
    panel.BitBtn1->click();
    settle(panel);
    panel.txtSearchTerm->setEditText("dog.GIF");
    panel.cboSearchType->setCurrentIndex(0);
    panel.BitBtn1->click();
    settle(panel);
    EXPECT_EQ(names(main), std::vector<std::string>{"dog.gif"});
    EXPECT_EQ(panel.history(), (std::vector<std::string>{"CAT", "dog.GIF"}));

    // An empty term changes nothing but the last browsed folder.
    main.state().FLastBrowsedPath = "/somewhere/";
    panel.txtSearchTerm->setEditText("");
    panel.BitBtn1->click();
    settle(panel);
    // Three searches have built the list three times. The empty term adds no fourth build and no
    // entry to the history.
    EXPECT_EQ(main.lastBuildIcons.size(), 3u);
    EXPECT_EQ(names(main), std::vector<std::string>{"dog.gif"});
    EXPECT_TRUE(main.state().FLastBrowsedPath.empty());
    EXPECT_EQ(panel.history().size(), 2u);
}

TEST(ListSourcePanels, SettingsComeBackAsTheyWereSaved)
{
    ToolFolder dir;
    FakeMainContext main;
    const std::string file = dir.file("Settings.cfg");
    {
        // The first pair of panels lives only in this block, so what the second pair shows later
        // can have come only from the saved file.
        SearchPanel search(main);
        DirListPanel dirs(main);
        search.txtSearchTerm->addItem("beach");
        search.txtSearchTerm->addItem("cat");
        // The typed term is not among the history items, which shows that the two are stored
        // separately and that restoring one does not add to the other.
        search.txtSearchTerm->setEditText("dog");
        search.cboSearchType->setCurrentIndex(1);
        search.chkRecurse->setChecked(true);
        // The two escaped bytes are one letter outside ASCII in UTF-8; it has to survive the way
        // through the settings file unchanged.
        search.deDir->setText("/pics/\xC3\xA4");
        dirs.setLines({"/a/", "/b c/"});
        // Both panels write into the same Settings object, so neither may overwrite what the other
        // stored.
        Settings settings;
        search.store(settings);
        dirs.store(settings);
        ASSERT_TRUE(settings.save(file));
    }
    Settings settings;
    ASSERT_TRUE(settings.load(file, "/"));
    SearchPanel search(main);
    DirListPanel dirs(main);
    search.restore(settings);
    dirs.restore(settings);
    EXPECT_EQ(search.history(), (std::vector<std::string>{"beach", "cat"}));
    EXPECT_EQ(search.txtSearchTerm->currentText(), "dog");
    EXPECT_EQ(search.cboSearchType->currentText(), "Containing");
    EXPECT_TRUE(search.chkRecurse->isChecked());
    EXPECT_EQ(search.deDir->text(), "/pics/\xC3\xA4");
    EXPECT_EQ(dirs.lines(), (std::vector<std::string>{"/a/", "/b c/"}));
}

TEST(DirListPanel, AddsAFolderOnceAndMakesAListOfTwoFolders)
{
    ToolFolder dir;
    const std::string one = dir.folder("one"), two = dir.folder("two");
    dir.text("one/a.jpg", "a");
    dir.text("two/b.png", "b");
    dir.folder("two/deeper");
    dir.text("two/deeper/c.gif", "c");
    FakeMainContext main;
    DirListPanel panel(main);
    // The first folder is entered twice, once with its last slash cut off and once with it. Both
    // spellings mean the same folder, so it may appear only once, with the slash.
    for (const std::string& folder : {one.substr(0, one.size() - 1), one, two}) {
        panel.deToAdd->setText(q(folder));
        panel.SpeedButton1->click();
    }
    EXPECT_EQ(panel.memDirs->toPlainText(), q(one + "\n" + two));

    main.state().FLastBrowsedPath = "/x/";
    panel.btnMakeList->click();
    settle(panel);
    // The file c.gif in two/deeper is missing on purpose: making the list reads the given folders
    // themselves and does not go down into subfolders.
    EXPECT_EQ(names(main), (std::vector<std::string>{"a.jpg", "b.png"}));
    EXPECT_EQ(main.lastBuildIcons, std::vector<int>{2});
    EXPECT_TRUE(main.state().FLastBrowsedPath.empty());
    EXPECT_TRUE(main.statusLines.contains(q("Processing directory... " + two)));

    // No folders at all still count as a list to make, so the rows from before are replaced by
    // nothing.
    panel.setLines({});
    panel.btnMakeList->click();
    settle(panel);
    EXPECT_TRUE(main.fileList().isEmpty());
}

TEST(DirListPanel, SavesAndLoadsTheFolderList)
{
    ToolFolder dir;
    FakeMainContext main;
    DirListPanel panel(main);
    panel.setLines({"/a/", "/b/"});
    const std::string file = dir.file("dirs.txt");
    main.script().answerSaveFile(q(file));
    panel.btnSaveDirList->click();
    settle(panel);
    // Each line ends in a carriage return and a line feed, the last one included.
    EXPECT_EQ(contents(file), "/a/\r\n/b/\r\n");

    // Other lines are put in first, so that the load has to replace them and cannot pass by
    // leaving the panel as it was.
    panel.setLines({"/other/"});
    main.script().answerOpenFile(q(file));
    panel.btnLoadDirList->click();
    settle(panel);
    EXPECT_EQ(panel.lines(), (std::vector<std::string>{"/a/", "/b/"}));

    const std::string missing = dir.file("missing.txt");
    main.script().answerOpenFile(q(missing));
    // A file that cannot be opened is named in a message, and the lines already in the panel stay.
    main.script().expectMessage(q(missing));
    panel.btnLoadDirList->click();
    settle(panel);
    EXPECT_EQ(panel.lines(), (std::vector<std::string>{"/a/", "/b/"}));

    EXPECT_EQ(main.script().pickerCaptions(),
              (QStringList{"Save a text file of directories", "Load a text file of directories",
                           "Load a text file of directories"}));
    EXPECT_EQ(main.script().pickerFilters().first(), "Text Documents (*.txt)");
    EXPECT_TRUE(main.script().allAnswered());
}

TEST(ListSourceCommands, TextListLoadsExistingFilesAndSavesTheList)
{
    ToolFolder dir;
    const std::string a = dir.text("a.jpg", "a"), notes = dir.text("notes.txt", "n");
    // The text has an empty first line, spaces before a path, mixed line ends, a blank line and a
    // file that does not exist. Only the two existing files may become rows, and notes.txt shows
    // that they need not be pictures.
    const std::string listFile =
        dir.text("list.txt", "\r\n   " + a + "\r\n" + dir.file("deleted.jpg") + "\n\n" + notes + "\r\n");
    FakeMainContext main;
    main.setFiles({dir.file("old.jpg")});
    ListSourceCommands commands(main);

    main.script().answerOpenFile(q(listFile));
    commands.actToolsLoadListFileExecute();
    settle(commands);
    ASSERT_EQ(main.fileList().count(), 2);
    EXPECT_EQ(main.fileList().fullPath(0), a);
    EXPECT_EQ(main.fileList().row(1).type, ".txt");
    EXPECT_EQ(main.fileList().row(1).icon, 6);
    EXPECT_EQ(main.statusLines.back(), "Completed Text File Load");
    EXPECT_EQ(main.state().FCurrentIndex, 0);
    EXPECT_TRUE(main.state().FThumbsDirty);

    // Saved and loaded again: the same rows in the same order.
    const std::vector<FileRow> before = main.fileList().rows();
    const std::string saved = dir.file("saved.txt");
    main.script().answerSaveFile(q(saved));
    commands.actToolsSaveListToFileExecute();
    settle(commands);
    EXPECT_EQ(contents(saved), a + "\r\n" + notes + "\r\n");
    // The list is emptied before the saved file is read, so the rows compared below really come
    // from that file.
    main.setFiles({});
    main.script().answerOpenFile(q(saved));
    commands.actToolsLoadListFileExecute();
    settle(commands);
    ASSERT_EQ(main.fileList().count(), int(before.size()));
    for (int i = 0; i < main.fileList().count(); ++i) {
        EXPECT_EQ(main.fileList().row(i).fullPath(), before[size_t(i)].fullPath());
        EXPECT_EQ(main.fileList().row(i).icon, 6);
    }

    EXPECT_EQ(main.script().pickerCaptions(),
              (QStringList{"Load a text file into the file list", "Save file list to a text file",
                           "Load a text file into the file list"}));
    EXPECT_EQ(main.script().pickerFilters(), QStringList(3, "Text Files (*.txt)"));
}

TEST(ListSourceCommands, AFileThatCannotBeReadOrWrittenIsNamedAndNothingChanges)
{
    ToolFolder dir;
    const std::string kept = dir.text("kept.jpg", "k");
    FakeMainContext main;
    main.setFiles({kept});
    ListSourceCommands commands(main);

    const std::string missing = dir.file("missing.txt");
    main.script().answerOpenFile(q(missing));
    main.script().expectMessage(q(missing));
    commands.actToolsLoadListFileExecute();
    settle(commands);
    EXPECT_EQ(main.fileList().count(), 1);

    // The parent folder does not exist, so the file cannot be created. The message has to name it,
    // and the list stays as it is.
    const std::string unwritable = dir.file("no/folder/list.txt");
    main.script().answerSaveFile(q(unwritable));
    main.script().expectMessage(q(unwritable));
    commands.actToolsSaveListToFileExecute();
    settle(commands);
    EXPECT_EQ(main.fileList().count(), 1);

    main.script().answerOpenFile({});  // cancelled
    commands.actToolsLoadListFileExecute();
    settle(commands);
    EXPECT_EQ(main.fileList().fullPath(0), kept);
    EXPECT_TRUE(main.script().allAnswered());
}

// Search, Make List and Load List over a drive that stops answering part way: the window
// runs on, the released drive gives the rows a free one does, and Stop ends the job with
// part of them.
TEST(ListSourcePanels, OnAStallingDriveTheListComesWholeOrStopsShort)
{
    // Only the picture folders lie behind the stalling mount. The text list is kept in the other
    // folder, so opening it never stalls, and only the files it names do.
    ToolFolder served, here;
    for (const char* name : {"a/p0.jpg", "a/p1.jpg", "b/q0.jpg", "b/q1.jpg"}) {
        served.folder(std::string(name).substr(0, 1));
        served.text(name, name);
    }
    test::StallMount mount(served.path());
    KALMORA_NEED_MOUNT(mount);
    const std::string a = mount.path("a/"), b = mount.path("b/");
    const std::string listFile =
        here.text("list.txt", a + "p0.jpg\r\n" + a + "p1.jpg\r\n" + b + "q0.jpg\r\n" + b + "q1.jpg\r\n");

    FakeMainContext main;
    SearchPanel search(main);
    search.deDir->setText(q(mount.path()));
    search.txtSearchTerm->setEditText(".JPG");
    search.cboSearchType->setCurrentIndex(1);
    search.chkRecurse->setChecked(true);
    DirListPanel dirs(main);
    dirs.setLines({a, b});
    ListSourceCommands commands(main);

    using Op = test::StallFs::Op;
    // op and prefix say where the drive stops. The two folder readers stop on reading folder b,
    // and the text list on looking at b/q0, its third path, so each can have found the files of
    // folder a by then.
    struct Case {
        const char* what;
        Op op;
        const char* prefix;
        std::function<void()> start;
        std::function<bool()> running;
    } cases[] = {
        {"search", Op::Readdir, "b", [&] { search.BitBtn1->click(); }, [&] { return search.running(); }},
        {"make list", Op::Readdir, "b", [&] { dirs.btnMakeList->click(); }, [&] { return dirs.running(); }},
        {"load list", Op::Stat, "b/q0",
         [&] {
             main.script().answerOpenFile(q(listFile));
             commands.actToolsLoadListFileExecute();
         },
         [&] { return commands.running(); }},
    };
    // These paths are not sorted, unlike in names(), because the check on a stopped run compares
    // their order as well.
    const auto rows = [&] {
        std::vector<std::string> out;
        for (const FileRow& row : main.fileList().rows())
            out.push_back(row.fullPath());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is emptied before a run, so rows of an earlier one cannot be counted as found
        // by this one.
        const test::StallOutcome got =
            test::RunStalled(mount, main.jobs(), {c.op, c.prefix, [&] { main.setFiles({}); }, c.start, c.running, rows});
        EXPECT_EQ(got.free.size(), 4u);
        // Stopped, the rows found before the stall stay, in their order.
        EXPECT_TRUE(test::IsSubsequence(got.stopped, got.free));
        // Fewer than four rows proves that the stop cut the job short and did not just let it
        // finish.
        EXPECT_LT(got.stopped.size(), got.free.size());
        EXPECT_FALSE(main.jobs().busy());
    }
    EXPECT_TRUE(main.script().allAnswered());
}
