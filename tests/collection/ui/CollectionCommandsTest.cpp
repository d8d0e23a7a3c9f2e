#include "../CollectionTestSupport.h"
#include "support/FakeMainContext.h"
#include "collection/ui/CollectionCommands.h"
#include "collection/ui/TfrmDLGCat.h"
#include "collection/ui/TfrmDLGCatProp.h"
#include "collection/ui/TfrmDLGCollectionProperties.h"
#include "foundation/FileUtils.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <map>

namespace kalmora::test {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

class CollectionCommandsTest : public ::testing::Test {
protected:
    TempFolder tmp;
    FakeMainContext main;
    std::unique_ptr<CollectionCommands> cmds;
    std::string file = tmp.path("Albums/Holiday.Kalmora");

    void SetUp() override
    {
        std::filesystem::create_directories(tmp.path("Albums"));
        cmds = std::make_unique<CollectionCommands>(main);
        cmds->setEnvironment(fixedEnvironment());
    }
    void TearDown() override
    {
        cmds.reset();
        EXPECT_TRUE(main.script().allAnswered());
    }

    void seed(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    void openCollection()
    {
        main.script().answerOpenFile(q(file));
        cmds->actFileOpenExecute();
        ASSERT_TRUE(cmds->isOpen());
    }
    void answerCategoryName(const QString& name, bool ok = true)
    {
        main.script().answerDialog([name, ok](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmDLGCat&>(d);
            EXPECT_EQ(dlg.windowTitle(), "Category Editor");
            dlg.txtCat->setText(name);
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
    }
    std::vector<std::string> entries(const std::string& category)
    {
        return cmds->collection()->readCategory(category).entries;
    }
    std::string text() { return readFile(file); }
};

// The worked example of the format, made through the commands as a user would.
TEST_F(CollectionCommandsTest, WorkedExampleComesOutByteForByte)
{
    const std::string shell = tmp.write("Albums/Pictures/Beach/shell.jpg");
    const std::string sunset = tmp.write("Scans/sunset.jpg");
    CollectionEnvironment env = fixedEnvironment();
    env.fileFacts = [](const std::string& p) {
        return p.ends_with("shell.jpg") ? CollectionEnvironment::FileFacts{"3A1F9C02", 245760}
                                        : CollectionEnvironment::FileFacts{"0B7E44D1", 1048576};
    };
    cmds->setEnvironment(env);

    main.script().answerSaveFile(q(file));
    main.script().answerDialog([](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmDLGCollectionProperties&>(d);
        EXPECT_EQ(dlg.windowTitle(), "Collection Properties");
        EXPECT_EQ(dlg.txtProp_Title->text(), "Holiday");
        EXPECT_EQ(dlg.txtProp_Author->text(), "user1");
        EXPECT_EQ(dlg.deProp_CreatedDate->text(), "14/12/2023");
        EXPECT_TRUE(dlg.deProp_CreatedDate->isReadOnly());
        dlg.txtProp_Subject->setText("Summer 2020");
        dlg.memProp_Notes->setPlainText("Photos from the coast");
        return QDialog::Accepted;
    });
    cmds->actFileNewExecute();
    EXPECT_EQ(main.caption(), "Kalmora - " + q(file));
    EXPECT_EQ(main.browserClicks, 1);
    EXPECT_EQ(main.script().pickerFilters().value(0), "Kalmora Files (*.Kalmora)");

    answerCategoryName("Beach");
    cmds->actCollectionAddCatExecute();
    cmds->selectCategory(0);
    cmds->actOptionsUseRelativeExecute();
    EXPECT_TRUE(main.action(ActionId::actOptionsUseRelative)->isChecked());

    main.setFiles({shell, sunset});
    main.selectRow(0, true);
    cmds->actCollectionAddExecute();
    main.selectRow(1, true);
    cmds->actCollectionAddExecute();
    EXPECT_EQ(main.statusLines.last(), "Added - " + q(sunset) + " to Beach");

    main.script().answerDialog([](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmDLGCatProp&>(d);
        EXPECT_EQ(dlg.txtTitle->text(), "Beach");
        EXPECT_TRUE(dlg.txtSubject->isReadOnly() && dlg.txtURL->isReadOnly());
        dlg.memNotes->setPlainText("Low tide\n");
        return QDialog::Accepted;
    });
    cmds->actCollectionPropertiesCatExecute();
    cmds->closeCollection();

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

TEST_F(CollectionCommandsTest, OpenSelectsFirstCategoryAndLeavesTheWorkingList)
{
    seed(crlf({"[Categories]", "Count=2", "1=Beach", "2=Hills", ""}));
    main.setFiles({tmp.write("a.jpg")});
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
    cmds->OpenCollection(other);
    EXPECT_EQ(main.caption(), "Kalmora - " + q(other));
    EXPECT_EQ(cmds->categories(), std::vector<std::string>{"Sea"});
    EXPECT_EQ(cmds->selectedCategoryIndex(), -1);

    // A chosen file that does not exist leaves nothing open.
    main.script().answerOpenFile(q(tmp.path("missing.Kalmora")));
    cmds->actFileOpenExecute();
    EXPECT_FALSE(cmds->isOpen());
    EXPECT_TRUE(cmds->categories().empty());
    EXPECT_EQ(main.caption(), "Kalmora - " + q(other));
}

TEST_F(CollectionCommandsTest, NewThenCancelLeavesNoCollectionOpen)
{
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    main.script().answerSaveFile({});
    cmds->actFileNewExecute();
    EXPECT_FALSE(cmds->isOpen());
    EXPECT_TRUE(cmds->categories().empty());
    EXPECT_EQ(main.caption(), "Kalmora - " + q(file));
    // Category commands need a collection: no dialog, no change.
    cmds->actCollectionAddCatExecute();
    cmds->actCollectionEditCatExecute();
    cmds->actCatSortExecute();
    EXPECT_NE(text().find("1=Beach"), std::string::npos);
}

TEST_F(CollectionCommandsTest, NewOnAnExistingFileEmptiesOnlyItsCategoryList)
{
    seed(crlf({"[Categories]", "Count=1", "1=Beach", "", "[Header]", "Title=Old", "", "[Cat_Beach]", "Count=1",
               "1=a.jpg", ""}));
    main.script().answerSaveFile(q(file));
    main.script().answerDialog([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<TfrmDLGCollectionProperties&>(d).txtProp_Title->text(), "Old");
        return QDialog::Rejected;
    });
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
    answerCategoryName("BEACH");
    cmds->actCollectionAddCatExecute();
    answerCategoryName("");
    cmds->actCollectionAddCatExecute();
    cmds->selectCategory(1);
    answerCategoryName("beach");
    cmds->actCollectionEditCatExecute();
    EXPECT_EQ(cmds->categories(), (std::vector<std::string>{"Beach", "Coast"}));

    answerCategoryName("Hills", false);
    cmds->actCollectionAddCatExecute();
    answerCategoryName("Hills");
    cmds->actCollectionAddCatExecute();
    EXPECT_EQ(cmds->categories(), (std::vector<std::string>{"Beach", "Coast", "Hills"}));
    EXPECT_NE(text().find("Count=3\r\n1=Beach\r\n2=Coast\r\n3=Hills\r\n"), std::string::npos);
}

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
    answerCategoryName("COAST");
    cmds->actCollectionEditCatExecute();
    EXPECT_EQ(cmds->categories(), std::vector<std::string>{"COAST"});
    EXPECT_EQ(entries("COAST"), std::vector<std::string>{"a.jpg"});
    cmds->closeCollection();
    EXPECT_NE(text().find("[Cat_Coast]"), std::string::npos);
    EXPECT_NE(text().find("1=COAST"), std::string::npos);
}

TEST_F(CollectionCommandsTest, DeleteCategoryKeepsPropertiesForANewCategoryOfThatName)
{
    seed(crlf({"[Categories]", "Count=2", "1=Beach", "2=Hills", "", "[Cat_Beach]", "Count=1", "1=a.jpg", "",
               "[Notes_Beach]", "Count=0", "", "[CRC_Beach]", "Count=1", "1=00000001", "", "[Check_Beach]",
               "Count=1", "1=5", "", "[Properties_Beach]", "Count=1", "1=note", "Subject=", "URL=", ""}));
    openCollection();
    main.setFiles({tmp.write("a.jpg")});
    main.showViewPage(ViewPage::Thumbs);

    main.script().answerQuestion(false);
    cmds->actCollectionDeleteCatExecute();
    EXPECT_EQ(cmds->categories().size(), 2u);

    main.script().answerQuestion(true);
    cmds->actCollectionDeleteCatExecute();
    EXPECT_EQ(main.script().shown().last(), "Are You Sure?");
    EXPECT_EQ(cmds->categories(), std::vector<std::string>{"Hills"});
    EXPECT_TRUE(main.fileList().isEmpty());
    EXPECT_EQ(main.viewPage(), ViewPage::List);
    EXPECT_EQ(main.browserTab, BrowserTab::tsBrowser);
    const std::string afterDelete = text();
    for (const char* gone : {"[Cat_Beach]", "[Notes_Beach]", "[CRC_Beach]", "[Check_Beach]", "1=Beach"})
        EXPECT_EQ(afterDelete.find(gone), std::string::npos) << gone;
    EXPECT_NE(afterDelete.find("[Properties_Beach]"), std::string::npos);

    answerCategoryName("beach");
    cmds->actCollectionAddCatExecute();
    cmds->selectCategory(1);
    main.script().answerDialog([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<TfrmDLGCatProp&>(d).memNotes->toPlainText(), "note");
        return QDialog::Rejected;
    });
    cmds->actCollectionPropertiesCatExecute();
}

TEST_F(CollectionCommandsTest, SortPutsNamesInOrderWhateverTheirCase)
{
    seed(crlf({"[Categories]", "Count=3", "1=cherry", "2=apple", "3=Banana", ""}));
    openCollection();
    cmds->selectCategory(0);
    cmds->actCatSortExecute();
    EXPECT_EQ(cmds->categories(), (std::vector<std::string>{"apple", "Banana", "cherry"}));
    EXPECT_EQ(cmds->selectedCategory(), "cherry");
    EXPECT_NE(text().find("Count=3\r\n1=apple\r\n2=Banana\r\n3=cherry\r\n"), std::string::npos);
}

TEST_F(CollectionCommandsTest, ViewResolvesEntriesAgainstTheCollectionFolder)
{
    const std::string a = tmp.write("Albums/p/a.jpg");
    const std::string b = tmp.write("b.jpg");
    seed(crlf({"[Categories]", "Count=1", "1=Beach", "", "[Cat_Beach]", "Count=4", "1=p/a.jpg", "2=" + b,
               "3=p/gone.jpg", "4=../b.jpg", ""}));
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
}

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

    main.script().answerQuestion(false);
    cmds->actCollectionDeleteExecute();
    EXPECT_EQ(entries("Beach").size(), 1u);

    // A row listed from the browser holds the full path; it names the same picture.
    main.script().answerQuestion(true);
    cmds->actCollectionDeleteExecute();
    EXPECT_TRUE(entries("Beach").empty());
    EXPECT_EQ(main.statusLines.last(), "Deleted - " + q(a) + " to Beach");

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
    main.setFiles({a, tmp.path("Albums/gone1.jpg"), b, tmp.path("Albums/gone2.jpg")});
    main.statusLines.clear();
    cmds->actCollectionAddCatAllExecute();
    EXPECT_EQ(entries("Beach"), (std::vector<std::string>{a, b}));
    EXPECT_EQ(cmds->collection()->readCategory("Beach").crcs, (std::vector<std::string>{FileCRC(a), FileCRC(b)}));
    EXPECT_EQ(main.statusLines.filter("Adding....").join('|'), "Adding.... a.jpg|Adding.... b.jpg");
    EXPECT_EQ(main.progressMax, 3);
    EXPECT_FALSE(main.progressVisible);
    EXPECT_FALSE(cmds->busy());

    main.setFiles({a, tmp.path("Albums/gone1.jpg")});
    main.script().answerQuestion(true);
    cmds->actCollectionDelCatAllExecute();
    EXPECT_EQ(entries("Beach"), std::vector<std::string>{b});
    EXPECT_EQ(main.statusLines.filter("Removeing....").join('|'), "Removeing.... a.jpg");
    cmds->closeCollection();
    EXPECT_NE(text().find("[Cat_Beach]\r\nCount=1\r\n1=" + b + "\r\n"), std::string::npos);
}

// The window pumps messages between rows; a command that arrives meanwhile must not
// corrupt the loop, and closing the collection stops it without a partial write.
class PumpingContext : public FakeMainContext {
public:
    std::function<void()> onPump;
    void pumpMessages() override
    {
        FakeMainContext::pumpMessages();
        if (onPump)
            onPump();
    }
};

TEST(CollectionCommandsLoop, CommandsDuringAWholeListAddWaitAndACloseStopsIt)
{
    TempFolder tmp;
    std::vector<std::string> pics;
    for (int i = 0; i < 6; ++i)
        pics.push_back(tmp.write("p" + std::to_string(i) + ".jpg"));
    const std::string file = tmp.write("C.Kalmora", crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    PumpingContext main;
    CollectionCommands cmds(main);
    cmds.setEnvironment(fixedEnvironment());
    cmds.OpenCollection(file);
    cmds.selectCategory(0);
    main.setFiles(pics);
    main.selectRow(0, true);

    // Other collection commands started from inside the loop do nothing (no dialog is asked).
    main.onPump = [&] {
        cmds.actCollectionAddExecute();
        cmds.actCollectionAddCatExecute();
        cmds.actFileNewExecute();
        cmds.actCollectionAddCatAllExecute();
    };
    cmds.actCollectionAddCatAllExecute();
    EXPECT_EQ(cmds.collection()->readCategory("Beach").entries, pics);

    const std::string before = readFile(file);
    main.setFiles({tmp.write("q.jpg")});
    int pumps = 0;
    main.onPump = [&] {
        if (++pumps == 2)
            cmds.closeCollection();
    };
    cmds.actCollectionAddCatAllExecute();
    EXPECT_FALSE(cmds.isOpen());
    EXPECT_FALSE(cmds.busy());
    EXPECT_FALSE(main.progressVisible);
    EXPECT_EQ(readFile(file), before);
    EXPECT_TRUE(main.script().allAnswered());
}

TEST_F(CollectionCommandsTest, PicturesThatCannotBeStoredAreNamedAndLeaveTheRestAlone)
{
    const std::string ok = tmp.write("Albums/ok.jpg");
    const std::string bad = tmp.write("Albums/unreadable.jpg");
    const std::string deep = tmp.write("Albums/" + std::string(120, 'd') + "/" + std::string(140, 'f') + ".jpg");
    CollectionEnvironment env = fixedEnvironment();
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
    main.script().expectMessage(q(deep));
    cmds->actCollectionAddExecute();
    main.selectRow(1, true);
    main.script().expectMessage("unreadable.jpg");
    cmds->actCollectionAddExecute();
    EXPECT_EQ(text(), before);

    main.setFiles({deep, ok, bad});
    main.script().expectMessage("255");
    main.script().expectMessage("could not be read");
    cmds->actCollectionAddCatAllExecute();
    EXPECT_EQ(entries("Beach"), std::vector<std::string>{ok});
}

TEST_F(CollectionCommandsTest, FileSystemErrorsReachTheUser)
{
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    std::filesystem::remove_all(tmp.path("Albums"));
    answerCategoryName("Hills");
    main.script().expectMessage("could not write");
    cmds->actCollectionAddCatExecute();
    EXPECT_FALSE(std::filesystem::exists(file));
    // The change waits in memory and reaches the file once it can be written.
    std::filesystem::create_directories(tmp.path("Albums"));
    cmds->closeCollection();
    EXPECT_NE(text().find("2=Hills"), std::string::npos);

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
}

TEST_F(CollectionCommandsTest, LastStampReachesTheFileWhenTheCommandsGo)
{
    int tick = 0;
    CollectionEnvironment env = fixedEnvironment();
    env.timeText = [&tick] { return "10:00:0" + std::to_string(++tick); };
    cmds->setEnvironment(env);
    seed(crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    openCollection();
    answerCategoryName("Hills");
    cmds->actCollectionAddCatExecute();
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
    panel->resize(300, 200);
    panel->show();
    QListWidget* list = cmds->lbCategories();
    const QRect row = list->visualItemRect(list->item(1));
    EXPECT_EQ(row.height(), 20);
    // Bands by row parity, away from the icon and the name.
    const QImage shot = list->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(250, list->visualItemRect(list->item(0)).center().y()), QColor(222, 232, 245));
    EXPECT_EQ(shot.pixelColor(250, row.center().y()), QColor(199, 216, 237));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(cmds->selectedCategory(), "Hills");
    EXPECT_EQ(entries("Hills"), std::vector<std::string>{a});
    cmds->selectCategory(-1);
    cmds->lbCategoriesDblClick();
    EXPECT_TRUE(entries("Beach").empty());
}

} // namespace
} // namespace kalmora::test
