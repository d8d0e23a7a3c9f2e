/*
 * Runs the collection commands against a fake main window and real files in a temp folder, then
 * compares the file's bytes, the lists and the messages with what a user should get. Answers to
 * dialogs and questions are queued in the window's script before the command that asks for them,
 * and the fixture's teardown fails a test that leaves one unused. User, date and time come from a
 * fixed environment, which makes whole files comparable. Adding or deleting a whole list goes on
 * after the command returns, so those tests wait for its finished signal or hold its workers back
 * on purpose.
 */
#include "../CollectionTestSupport.h"
#include "support/FakeMainContext.h"
#include "support/StallMount.h"
#include "support/HeldWindow.h"
#include "collection/ui/CollectionCommands.h"
#include "collection/ui/WholeListJob.h"
#include "collection/ui/TfrmDLGCat.h"
#include "collection/ui/TfrmDLGCatProp.h"
#include "collection/ui/TfrmDLGCollectionProperties.h"
#include "foundation/FileUtils.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kalmora::test {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Add and Delete Entire List run on while the window takes events: start one and let it finish.
bool addWholeList(CollectionCommands& cmds)
{
    // The spy has to exist before the command, or a signal sent during the call would be missed. A
    // job that is already over leaves busy() false, and waiting then would run into the timeout,
    // because wait() looks for a further signal. The result is false only if the job is still
    // running after ten seconds.
    QSignalSpy done(&cmds, &CollectionCommands::wholeListFinished);
    cmds.actCollectionAddCatAllExecute();
    return !cmds.busy() || done.wait(10000);
}

bool removeWholeList(CollectionCommands& cmds)
{
    // Same pattern as addWholeList. The delete asks a question first, so the caller must have
    // queued its answer.
    QSignalSpy done(&cmds, &CollectionCommands::wholeListFinished);
    cmds.actCollectionDelCatAllExecute();
    return !cmds.busy() || done.wait(10000);
}

// Holds a worker thread until the test lets it go (bounded, so that a fault fails, not hangs).
class Gate {
public:
    void pass()
    {
        // The predicate makes the order of pass() and open() irrelevant: a worker that arrives
        // after the gate was opened goes straight through, and a spurious wake-up sends it back to
        // waiting.
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }
    void open()
    {
        {
            // The flag changes under the mutex, so a worker that has just found it false cannot
            // miss the notification before it sleeps. The lock is released before the notify, so
            // that woken threads need not wait for it.
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Fixture shared by the command tests: one collection path, a scripted window and the commands
// under test. The order of the members matters: file is built from tmp, and the commands, which
// refer to main, are declared after it and so would be destroyed first.
class CollectionCommandsTest : public ::testing::Test {
protected:
    TempFolder tmp;
    FakeMainContext main;
    std::unique_ptr<CollectionCommands> cmds;
    std::string file = tmp.path("Albums/Holiday.Kalmora");

    void SetUp() override
    {
        // Only the folder is made here. The collection file itself appears when a test seeds it or
        // a command writes it.
        std::filesystem::create_directories(tmp.path("Albums"));
        cmds = std::make_unique<CollectionCommands>(main);
        cmds->setEnvironment(fixedEnvironment());
    }
    void TearDown() override
    {
        // The commands go first, while the window they refer to still lives, and their destruction
        // may still write to the collection. Only then is the script checked, so an answer that no
        // dialog asked for fails the test.
        cmds.reset();
        EXPECT_TRUE(main.script().allAnswered());
    }

    // Binary mode keeps the line ends and zero bytes as given, and the temporary stream is closed
    // at the end of the statement, so the file is complete before a command reads it. Earlier
    // content is replaced.
    void seed(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    void openCollection()
    {
        // The picker's answer must be queued before the command runs. A failed assertion in here
        // leaves only this helper, and the test itself goes on.
        main.script().answerOpenFile(q(file));
        cmds->actFileOpenExecute();
        ASSERT_TRUE(cmds->isOpen());
    }
    void answerCategoryName(const QString& name, bool ok = true)
    {
        // The function runs later, when the command opens the dialog, which is why name is
        // captured by value. With ok false the name is still typed in but the dialog is cancelled,
        // so a command that ignored the cancel would be caught.
        main.script().answerValues<TfrmDLGCat>(
            [this, name](TfrmDLGCat::Values shown) {
                EXPECT_EQ(main.script().dialogTitles().last(), "Category Editor");
                shown.name = name;
                return shown;
            },
            ok ? QDialog::Accepted : QDialog::Rejected);
    }
    std::vector<std::string> entries(const std::string& category)
    {
        // Reads through the open document, so it also shows changes that are not in the file yet.
        // It needs an open collection.
        return cmds->collection()->readCategory(category).entries;
    }
    // Reads the file itself. Tests that call it without closing the collection check what a
    // command has already written.
    std::string text() { return readFile(file); }
};

// A collection made through the commands as a user would, compared with its expected bytes.
TEST_F(CollectionCommandsTest, WorkedExampleComesOutByteForByte)
{
    // One picture lies below the collection's folder and one outside it, to cover both forms of a
    // relative entry: from Albums/ they become Pictures/Beach/shell.jpg and ../Scans/sunset.jpg.
    const std::string shell = tmp.write("Albums/Pictures/Beach/shell.jpg");
    const std::string sunset = tmp.write("Scans/sunset.jpg");
    CollectionEnvironment env = fixedEnvironment();
    // Checksum and size depend only on the name here, so the expected text can hold fixed values:
    // the first member of the pair ends up in [CRC_Beach], the second in [Check_Beach].
    env.fileFacts = [](const std::string& p) {
        return p.ends_with("shell.jpg") ? CollectionEnvironment::FileFacts{"3A1F9C02", 245760}
                                        : CollectionEnvironment::FileFacts{"0B7E44D1", 1048576};
    };
    cmds->setEnvironment(env);

    // New asks for the file first and for the properties afterwards, and both answers are queued
    // in that order.
    main.script().answerSaveFile(q(file));
    main.script().answerValues<TfrmDLGCollectionProperties>([this](TfrmDLGCollectionProperties::Values shown) {
        EXPECT_EQ(main.script().dialogTitles().last(), "Collection Properties");
        // The title offered is the file name without its folder and extension: Holiday.Kalmora
        // gives Holiday.
        EXPECT_EQ(shown.title, "Holiday");
        EXPECT_EQ(shown.author, "user1");
        EXPECT_EQ(shown.createdDate, "14/12/2023");
        shown.subject = "Summer 2020";
        shown.notes = "Photos from the coast";
        return shown;
    });
    cmds->actFileNewExecute();
    EXPECT_EQ(main.caption(), "Kalmora - " + q(file));
    EXPECT_EQ(main.browserClicks, 1);
    EXPECT_EQ(main.script().pickerFilters().value(0), "Kalmora Files (*.Kalmora)");

    answerCategoryName("Beach");
    cmds->actCollectionAddCatExecute();
    cmds->selectCategory(0);
    // Relative paths are switched on before the pictures are added, because the form of an entry
    // is chosen when it is stored. With the switch off, the full paths would be expected below.
    cmds->actOptionsUseRelativeExecute();
    EXPECT_TRUE(main.action(ActionId::actOptionsUseRelative)->isChecked());

    main.setFiles({shell, sunset});
    main.selectRow(0, true);
    cmds->actCollectionAddExecute();
    main.selectRow(1, true);
    cmds->actCollectionAddExecute();
    EXPECT_EQ(main.statusLines.last(), "Added - " + q(sunset) + " to Beach");

    main.script().answerValues<TfrmDLGCatProp>([](TfrmDLGCatProp::Values shown) {
        EXPECT_EQ(shown.title, "Beach");
        // The trailing line break must not become a second, empty note: the file is expected to
        // hold Count=1 and a single line.
        shown.notes = "Low tide\n";
        return shown;
    });
    cmds->actCollectionPropertiesCatExecute();
    // The collection is closed before the comparison because the latest modification stamp may
    // reach the file only then.
    cmds->closeCollection();

    // The whole file is compared, so the order of sections and of the keys within them counts too,
    // as do the CRLF line ends and the empty Subject and URL lines.
    EXPECT_EQ(text(), crlf({"[Categories]",
                            "Count=1",
                            "1=Beach",
                            "",
                            "[Header]",
                            "ModifiedBy=user1",
                            "ModifiedDate=14/12/2023",
                            "ModifiedTime=10:16:40",
                            "Title=Holiday",
                            "Author=user1",
                            "Subject=Summer 2020",
                            "CreatedDate=14/12/2023",
                            "",
                            "[Header_Notes]",
                            "Count=1",
                            "1=Photos from the coast",
                            "",
                            "[Cat_Beach]",
                            "Count=2",
                            "1=Pictures/Beach/shell.jpg",
                            "2=../Scans/sunset.jpg",
                            "",
                            "[CRC_Beach]",
                            "Count=2",
                            "1=3A1F9C02",
                            "2=0B7E44D1",
                            "",
                            "[Check_Beach]",
                            "Count=2",
                            "1=245760",
                            "2=1048576",
                            "",
                            "[Properties_Beach]",
                            "Count=1",
                            "1=Low tide",
                            "Subject=",
                            "URL=",
                            ""}));
}

// Covers opening through the picker, opening by path and choosing a file that is not there, one
// after the other on the same commands, so that each step also has to replace what the one before
// it left.
TEST_F(CollectionCommandsTest, OpenSelectsFirstCategoryAndLeavesTheWorkingList)
{
    seed(crlf({"[Categories]", "Count=2", "1=Beach", "2=Hills", ""}));
    main.setFiles({tmp.write("a.jpg")});
    // Cleared by hand, so that finding it set afterwards proves that opening the collection did
    // it. The one picture in the working list must still be there.
    main.state().FThumbsDirty = false;
    openCollection();
    EXPECT_EQ(cmds->categories(), (std::vector<std::string>{"Beach", "Hills"}));
    EXPECT_EQ(cmds->selectedCategory(), "Beach");
    EXPECT_EQ(main.browserTab, BrowserTab::tsCategories);
    EXPECT_EQ(main.fileList().count(), 1);
    EXPECT_TRUE(main.state().FThumbsDirty);
    EXPECT_EQ(main.mru, std::vector<std::string>{file});
    EXPECT_EQ(main.script().pickerFilters().value(0), "Kalmora Files (*.Kalmora)");
    EXPECT_EQ(main.caption(), "Kalmora - " + q(file));

    // From the recent list: the caption follows the collection that is open.
    const std::string other = tmp.write("Other.Kalmora", crlf({"[Categories]", "Count=1", "1=Sea", ""}));
    // Opened by path, the collection has its categories listed but none selected, unlike the
    // picker command above, which selects the first.
    cmds->OpenCollection(other);
    EXPECT_EQ(main.caption(), "Kalmora - " + q(other));
    EXPECT_EQ(cmds->categories(), std::vector<std::string>{"Sea"});
    EXPECT_EQ(cmds->selectedCategoryIndex(), -1);

    // A chosen file that does not exist leaves nothing open, and the caption names none.
    main.script().answerOpenFile(q(tmp.path("missing.Kalmora")));
    // The collection opened before is closed even though the new one cannot be opened, so later
    // commands have nothing to work on by mistake.
    cmds->actFileOpenExecute();
    EXPECT_FALSE(cmds->isOpen());
    EXPECT_TRUE(cmds->categories().empty());
    EXPECT_EQ(main.caption(), "Kalmora");
}

TEST_F(CollectionCommandsTest, NewThenCancelLeavesNoCollectionOpen)
{
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    // An empty answer stands for a cancelled picker. The collection that was open is given up all
    // the same, but its file keeps its content, as the last line of the test checks.
    main.script().answerSaveFile({});
    cmds->actFileNewExecute();
    EXPECT_FALSE(cmds->isOpen());
    EXPECT_TRUE(cmds->categories().empty());
    EXPECT_EQ(main.caption(), "Kalmora");
    // Category commands need a collection: no dialog, no change.
    cmds->actCollectionAddCatExecute();
    cmds->actCollectionEditCatExecute();
    cmds->actCatSortExecute();
    EXPECT_NE(text().find("1=Beach"), std::string::npos);
}

// New on a file that already is a collection resets the category list to Count=0 and leaves the
// other sections, so the entries of Beach stay in the file without a category that names them.
TEST_F(CollectionCommandsTest, NewOnAnExistingFileEmptiesOnlyItsCategoryList)
{
    seed(crlf({"[Categories]", "Count=1", "1=Beach", "", "[Header]", "Title=Old", "", "[Cat_Beach]", "Count=1",
               "1=a.jpg", ""}));
    main.script().answerSaveFile(q(file));
    main.script().answerValues<TfrmDLGCollectionProperties>(
        [](TfrmDLGCollectionProperties::Values shown) {
            // The dialog starts from the title stored in the file, not from the file name. It is
            // cancelled here, yet the modification stamp is still written to the header.
            EXPECT_EQ(shown.title, "Old");
            return shown;
        },
        QDialog::Rejected);
    cmds->actFileNewExecute();
    cmds->closeCollection();
    EXPECT_EQ(text(), crlf({"[Categories]", "Count=0", "", "[Header]", "Title=Old", "ModifiedBy=user1",
                            "ModifiedDate=14/12/2023", "ModifiedTime=10:16:40", "", "[Cat_Beach]", "Count=1",
                            "1=a.jpg", ""}));
}

TEST_F(CollectionCommandsTest, CategoryNamesCompareWithoutCase)
{
    seed(crlf({"[Categories]", "Count=2", "1=Beach", "2=Coast", ""}));
    openCollection();
    // Three names are refused without a message: one that differs from Beach only in case, an
    // empty one, and a rename of Coast to a name that is taken.
    answerCategoryName("BEACH");
    cmds->actCollectionAddCatExecute();
    answerCategoryName("");
    cmds->actCollectionAddCatExecute();
    cmds->selectCategory(1);
    answerCategoryName("beach");
    cmds->actCollectionEditCatExecute();
    EXPECT_EQ(cmds->categories(), (std::vector<std::string>{"Beach", "Coast"}));

    // The same name is first cancelled and then accepted, which shows that the cancelled dialog
    // added nothing: Hills appears once, as the third category.
    answerCategoryName("Hills", false);
    cmds->actCollectionAddCatExecute();
    answerCategoryName("Hills");
    cmds->actCollectionAddCatExecute();
    EXPECT_EQ(cmds->categories(), (std::vector<std::string>{"Beach", "Coast", "Hills"}));
    EXPECT_NE(text().find("Count=3\r\n1=Beach\r\n2=Coast\r\n3=Hills\r\n"), std::string::npos);
}

// The rename moves the entry, checksum and size lists to sections named after Coast, adds an empty
// notes list and leaves [Properties_Beach] under the old name. The expected text also fixes the
// spelling [CHECK_Coast], which differs in case from the seeded section.
TEST_F(CollectionCommandsTest, RenameMovesTheListsButNotTheProperties)
{
    seed(crlf({"[Categories]", "Count=1", "1=Beach", "", "[Header]", "Title=T", "", "[Cat_Beach]", "Count=1",
               "1=a.jpg", "", "[CRC_Beach]", "Count=1", "1=00000001", "", "[Check_Beach]", "Count=1", "1=5", "",
               "[Properties_Beach]", "Count=1", "1=note", "Subject=", "URL=", ""}));
    openCollection();
    answerCategoryName("Coast");
    cmds->actCollectionEditCatExecute();
    cmds->closeCollection();
    EXPECT_EQ(text(), crlf({"[Categories]", "Count=1", "1=Coast", "", "[Header]", "Title=T", "ModifiedBy=user1",
                            "ModifiedDate=14/12/2023", "ModifiedTime=10:16:40", "", "[Properties_Beach]", "Count=1",
                            "1=note", "Subject=", "URL=", "", "[Cat_Coast]", "Count=1", "1=a.jpg", "",
                            "[Notes_Coast]", "Count=0", "", "[CRC_Coast]", "Count=1", "1=00000001", "",
                            "[CHECK_Coast]", "Count=1", "1=5", ""}));

    // Another case of the same name: only the list's text changes.
    openCollection();
    // The sections keep the spelling Coast while the list says COAST, so the entries can only be
    // found because section names are matched without regard to case.
    answerCategoryName("COAST");
    cmds->actCollectionEditCatExecute();
    EXPECT_EQ(cmds->categories(), std::vector<std::string>{"COAST"});
    EXPECT_EQ(entries("COAST"), std::vector<std::string>{"a.jpg"});
    cmds->closeCollection();
    EXPECT_NE(text().find("[Cat_Coast]"), std::string::npos);
    EXPECT_NE(text().find("1=COAST"), std::string::npos);
}

// Follows one category through a refused delete, a confirmed one and a new category of the same
// name, to show which of its sections go and which stay.
TEST_F(CollectionCommandsTest, DeleteCategoryKeepsPropertiesForANewCategoryOfThatName)
{
    seed(crlf({"[Categories]", "Count=2", "1=Beach", "2=Hills", "", "[Cat_Beach]", "Count=1", "1=a.jpg", "",
               "[Notes_Beach]", "Count=0", "", "[CRC_Beach]", "Count=1", "1=00000001", "", "[Check_Beach]",
               "Count=1", "1=5", "", "[Properties_Beach]", "Count=1", "1=note", "Subject=", "URL=", ""}));
    openCollection();
    // A filled list and the thumbnail page are set up first, so that the emptied list, the switch
    // to the list page and the return to the browser tab can be seen as effects of the delete.
    main.setFiles({tmp.write("a.jpg")});
    main.showViewPage(ViewPage::Thumbs);

    // A No leaves both categories. The same command is then repeated with a Yes.
    main.script().answerQuestion(false);
    cmds->actCollectionDeleteCatExecute();
    EXPECT_EQ(cmds->categories().size(), 2u);

    main.script().answerQuestion(true);
    cmds->actCollectionDeleteCatExecute();
    EXPECT_EQ(main.script().shown().last(), "Are You Sure?\n\nDelete the category \"Beach\" and its entries from "
                                            "the collection (the pictures themselves stay).");
    EXPECT_EQ(cmds->categories(), std::vector<std::string>{"Hills"});
    EXPECT_TRUE(main.fileList().isEmpty());
    EXPECT_EQ(main.viewPage(), ViewPage::List);
    EXPECT_EQ(main.browserTab, BrowserTab::tsBrowser);
    const std::string afterDelete = text();
    for (const char* gone : {"[Cat_Beach]", "[Notes_Beach]", "[CRC_Beach]", "[Check_Beach]", "1=Beach"})
        EXPECT_EQ(afterDelete.find(gone), std::string::npos) << gone;
    EXPECT_NE(afterDelete.find("[Properties_Beach]"), std::string::npos);

    // The new category is spelled in lower case and still takes up the notes left in
    // [Properties_Beach]. It is appended after Hills, which is why it is selected as index 1.
    answerCategoryName("beach");
    cmds->actCollectionAddCatExecute();
    cmds->selectCategory(1);
    main.script().answerValues<TfrmDLGCatProp>(
        [](TfrmDLGCatProp::Values shown) {
            EXPECT_EQ(shown.notes, "note");
            return shown;
        },
        QDialog::Rejected);
    cmds->actCollectionPropertiesCatExecute();
}

TEST_F(CollectionCommandsTest, SortPutsNamesInOrderWhateverTheirCase)
{
    // The names tell the two orders apart: by bytes the capital B would put Banana first, without
    // regard to case it comes between apple and cherry.
    seed(crlf({"[Categories]", "Count=3", "1=cherry", "2=apple", "3=Banana", ""}));
    openCollection();
    cmds->selectCategory(0);
    cmds->actCatSortExecute();
    EXPECT_EQ(cmds->categories(), (std::vector<std::string>{"apple", "Banana", "cherry"}));
    // The selection follows the name and not the row: cherry was selected in row 0 and is now in
    // row 2.
    EXPECT_EQ(cmds->selectedCategory(), "cherry");
    EXPECT_NE(text().find("Count=3\r\n1=apple\r\n2=Banana\r\n3=cherry\r\n"), std::string::npos);
}

TEST_F(CollectionCommandsTest, ViewResolvesEntriesAgainstTheCollectionFolder)
{
    const std::string a = tmp.write("Albums/p/a.jpg");
    const std::string b = tmp.write("b.jpg");
    // Four entries for three outcomes: one relative and present, one missing, and two that lead to
    // the same b.jpg, by full path and by ../b.jpg. The view lists three rows, since it drops the
    // missing one but keeps both that lead to b.jpg.
    seed(crlf({"[Categories]", "Count=1", "1=Beach", "", "[Cat_Beach]", "Count=4", "1=p/a.jpg", "2=" + b,
               "3=p/gone.jpg", "4=../b.jpg", ""}));
    // Relative entries are resolved without changing the working folder of the process, which
    // other threads share. The check after the view compares it with this value.
    const auto cwd = std::filesystem::current_path();
    openCollection();
    main.state().FLastBrowsedPath = "/somewhere/";
    cmds->actCatViewExecute();
    ASSERT_EQ(main.fileList().count(), 3);
    EXPECT_EQ(main.fileList().fullPath(0), a);
    EXPECT_EQ(main.fileList().fullPath(1), b);
    EXPECT_EQ(main.fileList().fullPath(2), b);
    EXPECT_EQ(main.lastBuildIcons.back(), 0);
    EXPECT_TRUE(main.statusLines.contains("Filtering and Building List..."));
    EXPECT_TRUE(main.state().FLastBrowsedPath.empty());
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    // The missing entries are counted off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The count arrives some time after the command has returned, so the test runs the event
        // loop until the status line shows it.
        return main.statusText() == "1 of the 4 pictures of \"Beach\" are missing: Verify Collection finds out which.";
    }, 10000)) << main.statusText().toStdString();
}

// The stored entry is p/a.jpg while the selected row holds the full path. Deleting has to resolve
// the entry against the collection's folder to see that both name the same picture.
TEST_F(CollectionCommandsTest, RemovingARelativeEntryFromABrowserRowOrACategoryRow)
{
    const std::string a = tmp.write("Albums/p/a.jpg");
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    main.state().FUseRelativePaths = true;
    main.setFiles({a});
    main.selectRow(0, true);
    cmds->actCollectionAddExecute();
    ASSERT_EQ(entries("Beach"), std::vector<std::string>{"p/a.jpg"});

    // Declining the question must leave the entry in place, which the second attempt then relies
    // on.
    main.script().answerQuestion(false);
    cmds->actCollectionDeleteExecute();
    EXPECT_EQ(entries("Beach").size(), 1u);

    // A row listed from the browser holds the full path; it names the same picture.
    main.script().answerQuestion(true);
    cmds->actCollectionDeleteExecute();
    EXPECT_TRUE(entries("Beach").empty());
    EXPECT_EQ(main.statusLines.last(), "Deleted - " + q(a) + " to Beach");

    // The picture is added again and removed from the category's own view this time, so both kinds
    // of row are covered.
    cmds->actCollectionAddExecute();
    cmds->actCatViewExecute();
    ASSERT_EQ(main.fileList().count(), 1);
    main.script().answerQuestion(true);
    cmds->actCollectionDeleteExecute();
    EXPECT_TRUE(entries("Beach").empty());
}

TEST_F(CollectionCommandsTest, WholeListAddSkipsMissingFilesAndWholeListDeleteRemoves)
{
    const std::string a = tmp.write("Albums/a.jpg", "aa");
    const std::string b = tmp.write("Albums/b.jpg", "bbb");
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    // Missing files stand between and after the good ones, so a row that is skipped must not shift
    // the checksum of the next: entries and checksums are compared in the same order.
    main.setFiles({a, tmp.path("Albums/gone1.jpg"), b, tmp.path("Albums/gone2.jpg")});
    main.statusLines.clear();
    ASSERT_TRUE(addWholeList(*cmds));
    EXPECT_EQ(entries("Beach"), (std::vector<std::string>{a, b}));
    EXPECT_EQ(cmds->collection()->readCategory("Beach").crcs, (std::vector<std::string>{FileCRC(a), FileCRC(b)}));
    EXPECT_EQ(main.statusLines.filter("Adding....").join('|'), "Adding.... a.jpg|Adding.... b.jpg");
    // Four rows give a maximum of 3, one less than their number. Missing rows count towards it
    // although they produce no status line.
    EXPECT_EQ(main.progressMax, 3);
    EXPECT_FALSE(main.progressVisible);
    EXPECT_FALSE(cmds->busy());

    // The list to delete names one stored picture and one that was never stored. Only the first is
    // removed, and b.jpg stays because it is not in the list.
    main.setFiles({a, tmp.path("Albums/gone1.jpg")});
    main.script().answerQuestion(true);
    ASSERT_TRUE(removeWholeList(*cmds));
    EXPECT_EQ(entries("Beach"), std::vector<std::string>{b});
    EXPECT_EQ(main.statusLines.filter("Removeing....").join('|'), "Removeing.... a.jpg");
    cmds->closeCollection();
    EXPECT_NE(text().find("[Cat_Beach]\r\nCount=1\r\n1=" + b + "\r\n"), std::string::npos);
}

// The pictures are read on worker threads while the window takes events: commands that
// arrive meanwhile must not corrupt the job, results apply in row order whatever order
// they come in, and closing the collection stops the job without a partial write.
TEST_F(CollectionCommandsTest, WholeListAddNeverWaitsForASlowFileAndAppliesRowsInOrder)
{
    std::vector<std::string> pics;
    for (int i = 0; i < 4; ++i)
        pics.push_back(tmp.write("Albums/p" + std::to_string(i) + ".jpg"));
    Gate gate;
    std::atomic<int> read{0};
    CollectionEnvironment env = fixedEnvironment();
    // This function is called on worker threads, so the counter is atomic and the slow path is
    // captured by value. The count goes up after the gate, so the held picture is not in it until
    // it is let through.
    env.fileFacts = [&, slow = pics[0]](const std::string& p) {
        if (p == slow)
            gate.pass();
        ++read;
        return CollectionEnvironment::FileFacts{"00000001", 1};
    };
    cmds->setEnvironment(env);
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    cmds->selectCategory(0);
    main.setFiles(pics);
    // A row is selected so that the single add tried later would have a picture to add if it were
    // not turned away.
    main.selectRow(1, true);
    const std::string before = text();
    main.statusLines.clear();

    QSignalSpy done(cmds.get(), &CollectionCommands::wholeListFinished);
    cmds->actCollectionAddCatAllExecute();
    ASSERT_TRUE(cmds->busy());
    // The window runs on while the first picture is held: a timer fires and the later
    // rows are read, but none is applied before the first.
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    // The counter reaches 3 when p1, p2 and p3 are read while p0 is still held. The timer fires
    // only if the event loop runs, so it shows that the command did not block the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired && read == 3; }, 10000));
    EXPECT_TRUE(main.statusLines.filter("Adding....").isEmpty());
    EXPECT_TRUE(main.progressVisible);

    // Other collection commands started meanwhile do nothing (no dialog is asked).
    cmds->actCollectionAddExecute();
    cmds->actCollectionAddCatExecute();
    cmds->actFileNewExecute();
    cmds->actCollectionAddCatAllExecute();
    cmds->actFileSaveExecute();
    EXPECT_EQ(text(), before);

    // With p0 let through, the results that were waiting can be applied. It was the last to be
    // read, yet the entries and status lines have to come out as p0, p1, p2, p3.
    gate.open();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(cmds->busy());
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(entries("Beach"), pics);
    EXPECT_EQ(main.statusLines.filter("Adding....").join('|'),
              "Adding.... p0.jpg|Adding.... p1.jpg|Adding.... p2.jpg|Adding.... p3.jpg");
    // The file holds the four entries although the collection is still open, so the job itself
    // writes at its end.
    EXPECT_NE(text().find("[Cat_Beach]\r\nCount=4\r\n"), std::string::npos);
}

// The collection is closed when one picture has been applied and the other is still being read.
// The file must stay as it was, without even the first picture, and the job must report its end
// exactly once.
TEST_F(CollectionCommandsTest, ClosingTheCollectionStopsAWholeListAddWithoutAWrite)
{
    const std::vector<std::string> pics = {tmp.write("Albums/fast.jpg"), tmp.write("Albums/slow.jpg")};
    Gate gate;
    CollectionEnvironment env = fixedEnvironment();
    env.fileFacts = [&, slow = pics[1]](const std::string& p) {
        if (p == slow)
            gate.pass();
        return CollectionEnvironment::FileFacts{"00000001", 1};
    };
    cmds->setEnvironment(env);
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    cmds->selectCategory(0);
    main.setFiles(pics);
    const std::string before = text();

    QSignalSpy done(cmds.get(), &CollectionCommands::wholeListFinished);
    cmds->actCollectionAddCatAllExecute();
    // This status line shows that the first row was taken while the second is held at the gate, so
    // the close really meets a half-done job.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.statusLines.contains("Adding.... fast.jpg"); }, 10000));
    // The close does not wait for the held worker: the signal, the busy state and the progress bar
    // are checked right after it, with the gate still shut.
    cmds->closeCollection();
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(cmds->isOpen());
    EXPECT_FALSE(cmds->busy());
    EXPECT_FALSE(main.progressVisible);

    // The worker is released only now, so its result comes after the job has ended. The test waits
    // until no worker is left, because the worker uses the local gate by reference, and then
    // handles pending events, so that a late result would show up as a write or a second signal.
    gate.open();
    EXPECT_TRUE(QTest::qWaitFor([] { return JobRunner::liveWorkers() == 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(text(), before);
    EXPECT_EQ(done.count(), 1);
}

// Add and Delete Entire List with the pictures on a drive that stops answering: the window
// runs on and names the drive, Stop ends the job with the collection whole and only the
// rows before it taken, and a released drive lets the job end as an unstalled one does.
TEST_F(CollectionCommandsTest, WholeListOnASilentDriveStopsOrEndsAsUnstalled)
{
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("p" + std::to_string(i) + ".jpg");
        // The pictures get different sizes, from 1 byte for p0 to 8 bytes for p7, so their
        // contents differ.
        tmp.write("far/" + names.back(), std::string(size_t(i) + 1, 'x'));
    }
    StallMount mount(tmp.path("far"));
    KALMORA_NEED_MOUNT(mount);
    std::vector<std::string> pics;
    for (const std::string& name : names)
        pics.push_back(mount.path(name));
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    cmds->selectCategory(0);
    main.setFiles(pics);
    // A low limit, so that the silent drive is reported well within the time the test waits for
    // it.
    main.jobs().setSilenceLimit(100);

    struct Case {
        const char* name;
        bool add, stop;
    };
    // The cases build on one another: the stopped add leaves some rows, the released add completes
    // them to exactly the eight pictures without duplicates, the stopped delete takes some away
    // and the released delete empties the category. Changing their order would break the
    // expectations below.
    const Case cases[] = {
        {"add, stopped", true, true},
        {"add, released", true, false},
        {"delete, stopped", false, true},
        {"delete, released", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls are held before the job starts, so that its first look at a picture already
        // stalls.
        mount.fs().hold(StallFs::Op::Stat);
        WindowProbe probe;
        // A new spy for each case, so that a count of 1 means this job and not an earlier one.
        QSignalSpy done(cmds.get(), &CollectionCommands::wholeListFinished);
        if (c.add) {
            cmds->actCollectionAddCatAllExecute();
        } else {
            main.script().answerQuestion(true);
            cmds->actCollectionDelCatAllExecute();
        }
        // The reported name has to begin with the path of the mount. Searching backwards from
        // position 0 can only match at the start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.jobs().notResponding().rfind(mount.path(), 0) == 0; }, 5000));
        EXPECT_TRUE(main.statusText().endsWith(" is not responding")) << main.statusText().toStdString();
        EXPECT_LT(probe.longestGapMs(), test::kLongestWindowGapMs);
        if (c.stop)
            cmds->wholeListJob()->stop();
        // The drive is released in both kinds of case, after the stop if there is one. A stopped
        // job may already have sent its signal by then, so the count is looked at before waiting.
        mount.fs().release();
        ASSERT_TRUE(done.count() == 1 || done.wait(10000));
        EXPECT_TRUE(main.jobs().notResponding().empty());
        EXPECT_FALSE(main.statusText().endsWith(" is not responding"));

        const std::vector<std::string> after = entries("Beach");
        // A second object reads the file from disk, so the open document and the file must agree
        // after a stopped job too.
        EXPECT_EQ(CollectionFile(file, fixedEnvironment()).readCategory("Beach").entries, after);
        if (!c.stop) {
            EXPECT_EQ(after, c.add ? pics : std::vector<std::string>{});
        } else if (c.add) {
            // The rows in hand when Stop came, and none after them.
            EXPECT_LT(after.size(), pics.size());
            // A stopped add leaves the first rows of the list in their order, with no gap: for
            // example p0 and p1, but not p0 and p2.
            EXPECT_TRUE(std::equal(after.begin(), after.end(), pics.begin()));
        } else {
            EXPECT_FALSE(after.empty());
            // A stopped delete has removed rows from the front, so what is left must match the end
            // of the list. Comparing backwards checks that: after p0 and p1 are gone, p7 down to
            // p2 remain.
            EXPECT_TRUE(std::equal(after.rbegin(), after.rend(), pics.rbegin()));
        }
    }
}

TEST_F(CollectionCommandsTest, PicturesThatCannotBeStoredAreNamedAndLeaveTheRestAlone)
{
    const std::string ok = tmp.write("Albums/ok.jpg");
    const std::string bad = tmp.write("Albums/unreadable.jpg");
    // The folder and file name alone make 265 bytes, 120 + 1 + 144, so the path passes the limit
    // of 255 wherever the temp folder lies.
    const std::string deep = tmp.write("Albums/" + std::string(120, 'd') + "/" + std::string(140, 'f') + ".jpg");
    CollectionEnvironment env = fixedEnvironment();
    // Stands for a picture that exists but cannot be read. The exception must end up as a message
    // to the user, in the single add as well as in the whole-list add.
    env.fileFacts = [bad](const std::string& p) {
        if (p == bad)
            throw std::system_error(std::make_error_code(std::errc::permission_denied), p);
        return CollectionEnvironment::FileFacts{"00000001", 1};
    };
    cmds->setEnvironment(env);
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    const std::string before = text();

    main.setFiles({deep, bad});
    main.selectRow(0, true);
    // Added singly, each of the two pictures gives a message that names it, and the file does not
    // change.
    main.script().expectMessage(q(deep));
    cmds->actCollectionAddExecute();
    main.selectRow(1, true);
    main.script().expectMessage("unreadable.jpg");
    cmds->actCollectionAddExecute();
    EXPECT_EQ(text(), before);

    // The good picture stands between the two bad ones, so it is stored only if the job goes on
    // after the first failure. The messages differ by reason: the length limit and the failed
    // read.
    main.setFiles({deep, ok, bad});
    main.script().expectMessage("255");
    main.script().expectMessage("could not be read");
    ASSERT_TRUE(addWholeList(*cmds));
    EXPECT_EQ(entries("Beach"), std::vector<std::string>{ok});
}

TEST_F(CollectionCommandsTest, FileSystemErrorsReachTheUser)
{
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    // With its folder gone the collection can no longer be written, so adding a category has to
    // fail.
    std::filesystem::remove_all(tmp.path("Albums"));
    answerCategoryName("Hills");
    main.script().expectMessage("could not write");
    cmds->actCollectionAddCatExecute();
    EXPECT_FALSE(std::filesystem::exists(file));
    // What was reported as not written is not kept for later: the list shows what is on
    // disk, and the close writes nothing behind the user's back.
    EXPECT_TRUE(cmds->categories().empty());
    // The folder is put back before the close. Otherwise a write at closing would fail as well,
    // and the missing file would prove nothing.
    std::filesystem::create_directories(tmp.path("Albums"));
    cmds->closeCollection();
    EXPECT_FALSE(std::filesystem::exists(file));

    // A collection path the store cannot hold is refused on open and on save.
    const std::string longPath = tmp.write(std::string(130, 'a') + "/" + std::string(130, 'b') + "/L.Kalmora", "");
    main.script().expectMessage("255 bytes");
    cmds->OpenCollection(longPath);
    EXPECT_FALSE(cmds->isOpen());
    main.script().answerSaveFile(q(longPath));
    main.script().expectMessage("255 bytes");
    cmds->actFileNewExecute();
    EXPECT_FALSE(cmds->isOpen());
}

// The picture is added just before the copy is made, so the copy must contain the latest change.
// From then on the copy is the open collection, with its name in the caption and the recent list.
TEST_F(CollectionCommandsTest, SaveAsCopiesTheCollectionAndCarriesOn)
{
    const std::string a = tmp.write("Albums/a.jpg");
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    cmds->selectCategory(0);
    main.setFiles({a});
    main.selectRow(0, true);
    cmds->actCollectionAddExecute();
    const std::string copy = tmp.path("Albums/Copy.Kalmora");
    main.script().answerSaveFile(q(copy));
    cmds->actFileSaveAsExecute();
    EXPECT_EQ(cmds->collectionFile(), copy);
    EXPECT_EQ(entries("Beach"), std::vector<std::string>{a});
    EXPECT_EQ(main.mru.back(), copy);
    EXPECT_EQ(main.caption(), "Kalmora - " + q(copy));
}

// A category name is refused when a section header of its lists ("[Properties_" + name +
// "]") would not fit on one line of the store: such a name lost its lists on reopening.
TEST_F(CollectionCommandsTest, CategoryNamesTooLongForTheirSectionHeadersAreRefused)
{
    const std::string pic = tmp.write("Albums/a.jpg");
    const std::string longest(collection::kMaxCategoryName, 'n');
    // Fills the name with two-byte characters until another would not fit. With a limit of 9
    // bytes, for example, four would fit and a fifth would make 10, so one more character is too
    // long whether the limit is odd or even.
    std::string accents;
    while (accents.size() + 2 <= collection::kMaxCategoryName)
        accents += "\xC3\xA9";  // bytes count, not characters
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {longest, true},
        {longest + "x", false},
        {accents, true},
        {accents + "\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
        openCollection();
        answerCategoryName(q(c.name));
        if (!c.kept)
            main.script().expectMessage("was not added");
        cmds->actCollectionAddCatExecute();
        // Stops the test if the count is wrong, because the steps below select rows by index.
        ASSERT_EQ(cmds->categories().size(), c.kept ? 2u : 1u);

        // Renaming to it is refused alike.
        cmds->selectCategory(0);
        // One character more than the name just tried, so a refusal is expected in all four cases,
        // including those whose name was accepted. The category must still be called Beach.
        answerCategoryName(q(c.name + "2"));
        main.script().expectMessage("was not renamed");
        cmds->actCollectionEditCatExecute();
        EXPECT_EQ(cmds->categories()[0], "Beach");
        if (!c.kept)
            continue;

        // A name that fits keeps its lists and properties when the file is opened again.
        cmds->selectCategory(1);
        main.setFiles({pic});
        main.selectRow(0, true);
        cmds->actCollectionAddExecute();
        main.script().answerValues<TfrmDLGCatProp>([](TfrmDLGCatProp::Values shown) {
            shown.notes = "kept";
            return shown;
        });
        cmds->actCollectionPropertiesCatExecute();
        // Closing and opening again forces the lists to be read from the file, where a section
        // header that did not fit on its line would make them disappear.
        cmds->closeCollection();
        openCollection();
        EXPECT_EQ(entries(c.name), std::vector<std::string>{pic});
        EXPECT_EQ(cmds->collection()->readProperties(c.name).notes, std::vector<std::string>{"kept"});
        cmds->closeCollection();
    }
}

// A write that fails (a full disk) leaves the document as the file is, so that the message
// and the file agree, and nothing the user was told is lost reaches the file later.
TEST_F(CollectionCommandsTest, AFailedWriteLeavesTheCollectionAsItIsOnDisk)
{
    const std::string pic = tmp.write("Albums/a.jpg");
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    const std::string before = text();
    // Each case queues the message it expects and runs its command. The loop below puts all of
    // them under the same limit and checks the same result, so a new kind of write needs only a
    // new row.
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"add a picture", [&] {
             main.script().expectMessage("could not add the picture");
             cmds->actCollectionAddExecute();
         }},
        {"add a category", [&] {
             answerCategoryName("Hills");
             main.script().expectMessage("could not write");
             cmds->actCollectionAddCatExecute();
         }},
        {"add the whole list", [&] {
             main.script().expectMessage("could not write");
             ASSERT_TRUE(addWholeList(*cmds));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openCollection();
        cmds->selectCategory(0);
        main.setFiles({pic});
        main.selectRow(0, true);

        // A full disk, as far as the writer can tell: no file may grow past the old size.
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, the
        // write fails with an error instead, which the writer has to handle like a full disk.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered, to the size of the unchanged file, so that anything
        // longer fails. The hard limit stays, and an ordinary user can raise the soft one again
        // afterwards.
        small.rlim_cur = before.size();
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        c.run();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // The limit is raised again before the signal gets its old handler back, so no write in
        // between can end the process.
        std::signal(SIGXFSZ, oldHandler);

        // The limit is gone by now, so a change kept in memory could be written at the close. The
        // list, the entries and finally the file must all be as before.
        EXPECT_EQ(cmds->categories(), std::vector<std::string>{"Beach"});
        EXPECT_TRUE(entries("Beach").empty());
        cmds->closeCollection();
        EXPECT_EQ(text(), before);
    }
}

// A file that holds data but no section is no collection: it is refused, not overwritten.
// An empty file (or one of blank lines) is a new collection.
TEST_F(CollectionCommandsTest, AFileWithoutSectionsIsRefusedAndAnEmptyOneOpens)
{
    // The binary samples are given with their lengths because they contain zero bytes, at the
    // first of which a plain string literal would be cut off.
    const struct {
        const char* what;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"random bytes", std::string("\x93\x07\xFE\x00\x41\x1A\xC8", 7), false},
        {"a picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), false},
        {"a text", "Shopping list\r\n- bread\r\n", false},
        {"an empty file", "", true},
        {"blank lines", "\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seed(c.bytes);
        // In the cases that open, a category is added and the file checked, to show that the new
        // collection can be used and written.
        if (c.opens) {
            openCollection();
            EXPECT_TRUE(cmds->categories().empty());
            answerCategoryName("Beach");
            cmds->actCollectionAddCatExecute();
            cmds->closeCollection();
            EXPECT_NE(text().find("[Categories]\r\nCount=1\r\n1=Beach\r\n"), std::string::npos);
            continue;
        }
        main.script().answerOpenFile(q(file));
        main.script().expectMessage("holds no collection");
        cmds->actFileOpenExecute();
        // After the refusal no collection is open and the caption names none, so a later command
        // cannot write to the file.
        EXPECT_FALSE(cmds->isOpen());
        EXPECT_EQ(main.caption(), "Kalmora");
        // Nor does New take it over.
        main.script().answerSaveFile(q(file));
        main.script().expectMessage("holds no collection");
        cmds->actFileNewExecute();
        EXPECT_FALSE(cmds->isOpen());
        cmds->closeCollection();
        // After a refused open, a refused New and a close, the file must still hold exactly the
        // bytes it started with.
        EXPECT_EQ(text(), c.bytes);
    }
}

TEST_F(CollectionCommandsTest, LastStampReachesTheFileWhenTheCommandsGo)
{
    int tick = 0;
    CollectionEnvironment env = fixedEnvironment();
    // The text changes with each call, so one stamp can be told from another: the first call gives
    // 10:00:01, the second 10:00:02. The counter is captured by reference, so the commands must be
    // gone before it is, which the reset below sees to.
    env.timeText = [&tick] { return "10:00:0" + std::to_string(++tick); };
    cmds->setEnvironment(env);
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    answerCategoryName("Hills");
    cmds->actCollectionAddCatExecute();
    // The time given out last. It is not in the file right after the command, and must be there
    // once the commands are destroyed, without a further time being asked for.
    const std::string last = "ModifiedTime=10:00:0" + std::to_string(tick);
    EXPECT_EQ(text().find(last), std::string::npos);
    cmds.reset();
    EXPECT_NE(text().find(last), std::string::npos) << text();
}

TEST_F(CollectionCommandsTest, CategoryListRowsAndDoubleClick)
{
    const std::string a = tmp.write("Albums/a.jpg");
    seed(crlf({"[Categories]", "Count=2", "1=Beach", "2=Hills", ""}));
    openCollection();
    QWidget* panel = cmds->categoriesPanel();
    ASSERT_TRUE(panel->findChild<QListWidget*>("lbCategories"));
    EXPECT_EQ(cmds->lbCategories()->count(), 2);
    main.setFiles({a});
    main.selectRow(0, true);
    // The panel gets a size and is shown, so that the rows have real positions for the mouse
    // events and the picture is wide enough to be sampled at x = 250.
    panel->resize(300, 200);
    panel->show();
    QListWidget* list = cmds->lbCategories();
    const QRect row = list->visualItemRect(list->item(1));
    EXPECT_EQ(row.height(), 20);
    // Bands by row parity, away from the icon and the name.
    const QImage shot = list->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(250, list->visualItemRect(list->item(0)).center().y()), QColor(222, 232, 245));
    EXPECT_EQ(shot.pixelColor(250, row.center().y()), QColor(199, 216, 237));
    // A single click comes before the double click, as with a real mouse. The double click then
    // adds the picture selected in the file list to Hills, the row under the pointer.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(cmds->selectedCategory(), "Hills");
    EXPECT_EQ(entries("Hills"), std::vector<std::string>{a});
    // With no category selected, a double click must do nothing, and in particular must not fall
    // back to the first category.
    cmds->selectCategory(-1);
    cmds->lbCategoriesDblClick();
    EXPECT_TRUE(entries("Beach").empty());
}

// A collection the user made read-only, or one another program changed in a way that does
// not join ours, is not written over: the user keeps their version under another name, or
// reads the file again.
TEST_F(CollectionCommandsTest, ACollectionThatCannotTakeOurChangesOffersSaveAsOrReload)
{
    const std::string pic = tmp.write("Albums/a.jpg");
    const std::string copy = tmp.path("Albums/Mine.Kalmora");
    // Each case names a way to spoil the file behind the open collection, the words the question
    // must contain, and the title that is then on disk and has to appear after reading again.
    const struct {
        const char* what;
        std::function<void()> spoil;
        const char* told;
        const char* titleOnDisk;
    } cases[] = {
        {"read-only", [&] { ASSERT_EQ(::chmod(file.c_str(), 0444), 0); }, "read-only", "Trip"},
        {"retitled by another program", [&] {
             // A second object on the same file plays the other program. It changes the title, the
             // very field edited below, so the two changes cannot be joined. It is gone when the
             // function returns, before the file is read for comparison.
             CollectionFile other(file, fixedEnvironment());
             CollectionHeader h = other.readHeader();
             h.title = "Theirs";
             other.writeHeader(h);
         }, "Another program changed", "Theirs"},
    };
    for (const auto& c : cases) {
        for (const bool keepMine : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (keepMine ? ", kept under another name" : ", read again"));
            ::chmod(file.c_str(), 0644);
            // Leftovers of the round before are cleared: the file is made writable again above,
            // since seeding it would otherwise fail, and an old copy must not pass for one saved
            // in this round.
            std::filesystem::remove(copy);
            seed(crlf({"[Header]", "Title=Trip", "", "[Categories]", "Count=1", "1=Beach", ""}));
            openCollection();
            cmds->selectCategory(0);
            c.spoil();
            // Taken after the file was spoiled, because this is the version that must survive both
            // the command and the close.
            const std::string onDisk = text();

            main.script().answerValues<TfrmDLGCollectionProperties>([](TfrmDLGCollectionProperties::Values shown) {
                shown.title = "Mine";
                return shown;
            });
            // Yes keeps the user's changes and leads to a picker for the new name; No reads the
            // file again. The picker is therefore scripted only for Yes, as an unused answer would
            // fail the teardown.
            main.script().answerQuestion(keepMine);
            if (keepMine)
                main.script().answerSaveFile(q(copy));
            cmds->actFilePropertiesExecute();
            EXPECT_TRUE(main.script().shown().last().contains(c.told)) << main.script().shown().last().toStdString();
            EXPECT_EQ(text(), onDisk);
            ASSERT_TRUE(cmds->isOpen());
            EXPECT_EQ(cmds->collectionFile(), keepMine ? copy : file);
            // Under the new name the edited title is kept; after reading again the edit is dropped
            // in favour of what the file says.
            EXPECT_EQ(cmds->collection()->readHeader().title, keepMine ? "Mine" : c.titleOnDisk);
            cmds->closeCollection();
            // The close must not write to the original either, not even a modification stamp.
            EXPECT_EQ(text(), onDisk);
            if (keepMine) {
                EXPECT_NE(readFile(copy).find("Title=Mine"), std::string::npos);
            }
        }
    }
}

// The fields a property dialog only shows cannot be typed in.
TEST(PropertyDialogs, ShowTheirFixedFieldsReadOnly)
{
    TfrmDLGCollectionProperties collection;
    TfrmDLGCatProp category;
    // The fields are looked up by their object names, so renaming a widget fails here. Another
    // field that is only shown needs one more pair.
    const std::pair<QDialog*, const char*> fixed[] = {{&collection, "deProp_CreatedDate"},
                                                      {&category, "txtTitle"},
                                                      {&category, "txtSubject"},
                                                      {&category, "txtURL"}};
    for (const auto& [dialog, name] : fixed) {
        auto* field = dialog->findChild<QLineEdit*>(name);
        // Stops the test if there is no such field, since the pointer is used in the next line.
        ASSERT_NE(field, nullptr) << name;
        EXPECT_TRUE(field->isReadOnly()) << name;
    }
}

} // namespace
} // namespace kalmora::test
