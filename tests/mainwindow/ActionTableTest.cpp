// The action table: every bound action runs its own handler.
// Each case triggers one action and checks an effect only that handler has; the scripted
// dialogs fail any dialog the case did not expect, so a handler bound to the wrong action
// fails its case.

#include "mainwindow/MainWindowFixture.h"

#include "about/ui/TfrmDLGAbout.h"
#include "collection/ui/CollectionCommands.h"
#include "collection/ui/TfrmDLGCat.h"
#include "collection/ui/TfrmDLGCatProp.h"
#include "collection/ui/TfrmDLGCollectionProperties.h"
#include "collection/ui/TfrmDLGRelinkFolder.h"
#include "collection/ui/TfrmDLGScanner.h"
#include "collection/ui/TfrmDLGVerifyReport.h"
#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "interchange/ui/TfrmDLGExportToSorvane.h"
#include "mainwindow/GalleryPage.h"
#include "tags/TagRegistry.h"
#include "tags/ui/FavoritesCommands.h"
#include "tags/ui/TagCommands.h"
#include "support/ScopedEnv.h"
#include "tools/Renamer.h"
#include "tools/ui/ClipboardCommands.h"
#include "tools/ui/TfrmDLGRenamer.h"
#include "tools/ui/TfrmDLGSelectBy.h"
#include "tools/ui/TfrmDLGSimilar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QComboBox>
#include <QSpinBox>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSet>
#include <QToolButton>
#include <memory>

namespace kalmora {
namespace {

using namespace test;

// A window on a folder of two pictures (row 0 selected) with a collection open whose
// categories are, in order: Zed {b}, A {a, b}, B {}.
class ActionCaseTest : public MainWindowTest {
public:
    // The base SetUp runs first because resetFiles writes into the fixture's pics folder.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        resetFiles();
    }

    // Rebuilds the folder from nothing, so files that one case renamed, moved or added never reach
    // the next. The test loop calls it again before each case. Both pictures come from the same
    // makePicture size, and the duplicate and similar cases rely on their being identical.
    void resetFiles()
    {
        QDir(pics.path()).removeRecursively();
        QDir().mkpath(pics.path());
        makePicture(pic("a.png"), 4, 4);
        makePicture(pic("b.png"), 4, 4);
        collection = pics.path() + "/coll/c.Kalmora";
        const QByteArray a = pic("a.png").toUtf8(), b = pic("b.png").toUtf8();
        // The order Zed, A, B is not alphabetical, so sorting has a visible effect. B is counted
        // but has no section of its own, which makes it the empty category that the add cases
        // fill.
        writeFile(collection, "[Categories]\r\nCount=3\r\n1=Zed\r\n2=A\r\n3=B\r\n\r\n"
                              "[Cat_Zed]\r\nCount=1\r\n1=" + b + "\r\n\r\n"
                              "[Cat_A]\r\nCount=2\r\n1=" + a + "\r\n2=" + b + "\r\n\r\n");
    }

    // Brings a new window to the state the cases start from: the pictures' folder listed, the
    // collection open at the given category, row 0 selected and main page 1 shown. The steps are
    // ordered, since a row can be selected only once the list is there.
    TfrmMain& prepare(int category)
    {
        TfrmMain& w = start();
        // The list the window builds at start has to finish first; otherwise it could still be
        // running when the browse below asks for another folder.
        EXPECT_TRUE(waitFor([&] { return !w.isBuildingList() && w.state().FLastBrowsedPath.size(); }));
        w.browserPanel()->setRootAndPath("/", picsFolder());
        w.tvBrowserClick();
        waitForList();
        w.collectionCommands()->OpenCollection(pathFromQ(collection));
        w.collectionCommands()->selectCategory(category);
        w.selectRow(0, true);
        // Page 1 rather than 0, so that the help case, which expects page 0, sees a real change.
        w.showMainPage(1);
        return w;
    }

    std::vector<std::string> entries(const char* category) const
    {
        // Reads the file afresh from disk, so a check on entries proves that the change was saved
        // and not merely held by the window. A category without a list comes back empty.
        TBigIniFile ini(pathFromQ(collection));
        std::vector<std::string> out;
        ini.ReadList(std::string("Cat_") + category, out, "");
        return out;
    }
    QByteArray collectionText() const
    {
        QFile f(collection);
        // A file that can't be opened gives an empty array, so the checks on its text fail instead
        // of crashing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads the open window's own list, unlike entries, which reads the file. It needs a live
    // window, so it can't be used after win.reset().
    std::vector<std::string> categories() const { return win->collectionCommands()->categories(); }
    // A tag file of these sections, read into the tag list; the first tag selected.
    void useTagFile(const QByteArray& text)
    {
        // The file has to be written before LoadTagList reads it. The text must hold at least one
        // tag, or row 0 doesn't exist and nothing gets selected.
        writeFile(config.path() + "/Kalmora/TagRegistry.cfg", text);
        win->tagCommands()->LoadTagList();
        win->tagCommands()->lvTags()->setCurrentRow(0);
    }
    std::vector<std::string> tagged(const char* tag) const { return TaggedFiles(TagRegistryFile(), tag); }
    std::string a() const { return picsFolder() + "a.png"; }
    QString target() const
    {
        // mkpath also succeeds when the folder exists, so this can be called once to script the
        // answer and again in the check. Calling it creates the folder but no file, so inTarget
        // stays a true test of the copy.
        QDir().mkpath(pics.path() + "/target");
        return pics.path() + "/target";
    }
    bool inTarget(const char* name) const { return QFileInfo::exists(target() + "/" + name); }
    std::vector<int> selected() const { return win->selectedRows(); }
    std::string b() const { return picsFolder() + "b.png"; }

    QString collection;
};

using Strings = std::vector<std::string>;

// One row of the test below. The loop runs before when the window is ready but the action has not
// yet been triggered, which is the place to change files and script dialog answers. It runs check
// after the trigger, once the window's jobs have ended.
struct ActionCase {
    ActionId id;
    int category;  // selected category: 0 Zed, 1 A, 2 B
    std::function<void(ActionCaseTest&, ScriptedDialogs&)> before;
    std::function<void(ActionCaseTest&, TfrmMain&)> check;
};

// A scripted dialog answer that fails unless the program shows a dialog of class D.
template <class D>
std::function<int(QDialog&)> expectDialog(std::function<void(D&)> fill, int result = QDialog::Accepted)
{
    // The returned function is stored and called later, when the dialog appears, so it holds
    // copies of fill and result.
    return [fill, result](QDialog& d) {
        auto* dlg = dynamic_cast<D*>(&d);
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and this lambda has
        // to return an int.
        EXPECT_NE(dlg, nullptr) << "another dialog: " << d.metaObject()->className();
        // After the recorded failure the dialog counts as cancelled, so the program carries on and
        // fill never gets a null reference.
        if (!dlg)
            return int(QDialog::Rejected);
        fill(*dlg);
        return result;
    };
}

// Builds one table of cases, first those written out by hand, then those generated for ids that
// share a handler. One loop runs them all, each on new files and a new window, and the ids it met
// are finally held against the action table, so a newly bound action without a case fails here.
TEST_F(ActionCaseTest, EachBoundActionRunsItsOwnHandler)
{
    using T = ActionCaseTest;
    // For cases that need no preparation and expect no dialog.
    const auto nothing = [](T&, ScriptedDialogs&) {};
    ScopedEnv state("XDG_STATE_HOME", nullptr);  // the undo journal goes to the test's home
    ScopedEnv data("XDG_DATA_HOME", nullptr);    // and the trash
    std::vector<ActionCase> cases = {
        {ActionId::actAppExit, 1, nothing, [](T&, TfrmMain& w) { EXPECT_FALSE(w.isVisible()); }},
        {ActionId::actAppSettings, 1, nothing,
         [](T&, TfrmMain& w) {
             // The menu is still open after trigger() has returned, so the check can see it and
             // then has to close it before the window is destroyed.
             auto* options = w.findChild<QMenu*>("popOptions");
             EXPECT_TRUE(options->isVisible());
             options->close();
         }},
        {ActionId::actFileNew, 1, [](T&, ScriptedDialogs& d) { d.answerSaveFile({}); },
         [](T& t, TfrmMain&) { EXPECT_FALSE(t.win->collectionCommands()->isOpen()); }},
        {ActionId::actFileOpen, 1,
         [](T& t, ScriptedDialogs& d) {
             // Its single category, Sea, does not occur in the fixture's collection, so finding it
             // alone proves that this file replaced the open one.
             writeFile(t.pic("other.Kalmora"), "[Categories]\r\nCount=1\r\n1=Sea\r\n\r\n");
             d.answerOpenFile(t.pic("other.Kalmora"));
         },
         [](T& t, TfrmMain&) { EXPECT_EQ(t.categories(), Strings{"Sea"}); }},
        {ActionId::actFileSave, 1, [](T& t, ScriptedDialogs&) { QFile::remove(t.collection); },
         [](T& t, TfrmMain&) { EXPECT_TRUE(t.collectionText().startsWith("[Categories]")); }},
        {ActionId::actFileSaveAs, 1, [](T& t, ScriptedDialogs& d) { d.answerSaveFile(t.pic("copy.Kalmora")); },
         [](T& t, TfrmMain&) {
             EXPECT_TRUE(QFileInfo::exists(t.pic("copy.Kalmora")));
             // Writing the copy is not enough: the window must also work on the new file from then
             // on.
             EXPECT_EQ(t.win->collectionCommands()->collectionFile(), pathFromQ(t.pic("copy.Kalmora")));
         }},
        {ActionId::actFileProperties, 1,
         [](T&, ScriptedDialogs& d) {
             // The function gets the values the dialog shows and returns those to accept. Changing
             // one field and returning the rest as shown leaves the other properties alone.
             d.answerValues<TfrmDLGCollectionProperties>([](TfrmDLGCollectionProperties::Values shown) {
                 shown.title = "Holiday";
                 return shown;
             });
         },
         [](T& t, TfrmMain&) { EXPECT_TRUE(t.collectionText().contains("Title=Holiday")); }},
        {ActionId::actCollectionAdd, 2, nothing, [](T& t, TfrmMain&) { EXPECT_EQ(t.entries("B"), Strings{t.a()}); }},
        {ActionId::actCollectionDelete, 1, [](T&, ScriptedDialogs& d) { d.answerQuestion(true); },
         [](T& t, TfrmMain&) {
             // Row 0 is a, so A keeps only b. The unchanged count of three categories tells this
             // apart from deleting the category itself.
             EXPECT_EQ(t.entries("A"), Strings{t.b()});
             EXPECT_EQ(t.categories().size(), 3u);
         }},
        {ActionId::actCollectionAddCat, 1,
         [](T&, ScriptedDialogs& d) {
             d.answerValues<TfrmDLGCat>([](TfrmDLGCat::Values shown) { shown.name = "Cliffs"; return shown; });
         },
         [](T& t, TfrmMain&) { EXPECT_EQ(t.categories(), (Strings{"Zed", "A", "B", "Cliffs"})); }},
        {ActionId::actCollectionEditCat, 1,
         [](T&, ScriptedDialogs& d) {
             // The new name must take the old one's place in the middle, not move to the end as an
             // added category does.
             d.answerValues<TfrmDLGCat>([](TfrmDLGCat::Values shown) { shown.name = "Renamed"; return shown; });
         },
         [](T& t, TfrmMain&) { EXPECT_EQ(t.categories(), (Strings{"Zed", "Renamed", "B"})); }},
        {ActionId::actCollectionDeleteCat, 1, [](T&, ScriptedDialogs& d) { d.answerQuestion(true); },
         [](T& t, TfrmMain&) { EXPECT_EQ(t.categories(), (Strings{"Zed", "B"})); }},
        {ActionId::actCollectionPropertiesCat, 1,
         [](T&, ScriptedDialogs& d) {
             d.answerValues<TfrmDLGCatProp>([](TfrmDLGCatProp::Values shown) {
                 shown.notes = "Low tide";
                 return shown;
             });
         },
         [](T& t, TfrmMain&) { EXPECT_TRUE(t.collectionText().contains("Low tide")); }},
        {ActionId::actCollectionAddCatAll, 2, nothing,
         [](T& t, TfrmMain&) { EXPECT_TRUE(waitFor([&] { return t.entries("B") == Strings{t.a(), t.b()}; })); }},
        {ActionId::actCollectionDelCatAll, 1, [](T&, ScriptedDialogs& d) { d.answerQuestion(true); },
         [](T& t, TfrmMain&) { EXPECT_TRUE(waitFor([&] { return t.entries("A").empty(); })); }},
        {ActionId::actCatView, 0, nothing,
         [](T& t, TfrmMain& w) {
             // Zed holds only b while the folder list had two rows, so a single row b can only
             // come from the category.
             ASSERT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.fileList().fullPath(0), t.b());
         }},
        {ActionId::actCatSort, 1, nothing, [](T& t, TfrmMain&) { EXPECT_EQ(t.categories(), (Strings{"A", "B", "Zed"})); }},
        {ActionId::actCollectionScan, 1,
         [](T&, ScriptedDialogs& d) {
             // The dialog's class is the proof here. It is rejected, so no scan starts and the
             // three categories stay as they were.
             d.answerDialog(expectDialog<TfrmDLGScanner>([](TfrmDLGScanner&) {}, QDialog::Rejected));
         },
         [](T& t, TfrmMain&) { EXPECT_EQ(t.categories().size(), 3u); }},
        // b is gone; a has no stored CRC or size to prove it: "Select in list" keeps a.
        {ActionId::actCollectionVerify, 1,
         [](T& t, ScriptedDialogs& d) {
             QFile::remove(QString::fromStdString(t.b()));
             // The three lines are one per entry of the collection: b in Zed, b in A, and a in A.
             d.answerDialog(expectDialog<TfrmDLGVerifyReport>(
                 [](TfrmDLGVerifyReport& r) { EXPECT_EQ(r.problemLines().size(), 3); }, TfrmDLGVerifyReport::SelectInList));
         },
         [](T& t, TfrmMain& w) {
             // The verify work is awaited through the collection commands' own busy flag, since
             // the list is filled from its outcome.
             ASSERT_TRUE(waitFor([&] { return !w.collectionCommands()->busy(); }));
             ASSERT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.fileList().fullPath(0), t.a());
         }},
        // The pictures' folder is now pics/moved, which holds a copy of a only: a is relinked,
        // the two entries of b are left.
        {ActionId::actCollectionRelinkFolder, 1,
         [](T& t, ScriptedDialogs& d) {
             QDir().mkpath(t.pic("moved"));
             QFile::copy(t.pic("a.png"), t.pic("moved/a.png"));
             // A's stored facts, which prove the copy to be a.
             CollectionFile& c = *t.win->collectionCommands()->collection();
             // Both lists run parallel to A's entries, which are a, then b. The first value
             // belongs to a; b gets an empty CRC and -1 for its size.
             c.store().WriteList("CRC_A", {FileCRC(t.a()), ""});
             c.store().WriteList("Check_A", {std::to_string(FileSize(t.a())), "-1"});
             c.update();
             d.answerValues<TfrmDLGRelinkFolder>([&t](TfrmDLGRelinkFolder::Values shown) {
                 // picsFolder() ends with a slash and the dialog shows the folder without one, so
                 // it is added for the comparison.
                 EXPECT_EQ(shown.oldFolder + "/", QString::fromStdString(t.picsFolder()));
                 shown.newFolder = t.pic("moved");
                 return shown;
             });
             // The relink asks for confirmation after its dialog; without this answer the question
             // would be an unexpected dialog.
             d.answerQuestion(true);
         },
         [](T& t, TfrmMain& w) {
             ASSERT_TRUE(waitFor([&] { return !w.collectionCommands()->busy(); }));
             // The path of a changes in place, so the order within A is kept, while b still points
             // to the old folder here and in Zed.
             EXPECT_EQ(t.entries("A"), (Strings{t.picsFolder() + "moved/a.png", t.b()}));
             EXPECT_EQ(t.entries("Zed"), Strings{t.b()});
         }},
        {ActionId::actHelpContents, 1, nothing, [](T&, TfrmMain& w) { EXPECT_EQ(w.mainPage(), 0); }},
        {ActionId::actHelpAbout, 1,
         [](T&, ScriptedDialogs& d) {
             // The whole test of this action lies in the dialog's class and title, which is why
             // its check is empty. If the dialog never came up, the allAnswered check in the loop
             // would fail.
             d.answerDialog(expectDialog<TfrmDLGAbout>(
                 [](TfrmDLGAbout& a) { EXPECT_TRUE(a.windowTitle().startsWith("About Kalmora Version ")); }));
         },
         [](T&, TfrmMain&) {}},
        {ActionId::actCollectionCatToSets, 1,
         [](T& t, ScriptedDialogs& d) {
             d.answerValues<TfrmDLGExportToSorvane>([&t](SetExportFields shown) {
                 EXPECT_EQ(pathToQ(shown.collectionFile), t.collection);
                 shown.outputDir = pathFromQ(t.pic("sets"));
                 return shown;
             });
         },
         [](T& t, TfrmMain& w) {
             // The settings are read from their file, so the folder chosen in the dialog must have
             // been saved, not just used.
             TBigIniFile settings(w.state().FSettingsFile);
             EXPECT_EQ(settings.ReadString("Export", "Sorvane_OutputDir", ""), pathFromQ(t.pic("sets")));
         }},
        {ActionId::actCollectionSetToCat, 1,
         [](T& t, ScriptedDialogs& d) {
             // The title in the header becomes the new category's name, and the path before the
             // first bar becomes its entry.
             writeFile(t.pic("sea.set"), "[Header]\r\nTitle=Sea\r\n\r\n[Files]\r\nCount=1\r\n1=" + t.pic("a.png").toUtf8()
                                             + "|Fit||\r\n\r\n");
             d.answerOpenFiles({t.pic("sea.set")});
             d.expectMessage("1 picture added");
         },
         [](T& t, TfrmMain&) {
             EXPECT_EQ(t.categories(), (Strings{"Zed", "A", "B", "Sea"}));
             EXPECT_EQ(t.entries("Sea"), Strings{t.a()});
         }},
        {ActionId::actToolsLoadSetFile, 1,
         [](T& t, ScriptedDialogs& d) {
             // Only b is in the set, so one row b can't be mistaken for the folder list that was
             // there before.
             writeFile(t.pic("b.set"), "[Files]\r\nCount=1\r\n1=" + t.pic("b.png").toUtf8() + "|Fit||\r\n\r\n");
             d.answerOpenFile(t.pic("b.set"));
         },
         [](T& t, TfrmMain& w) {
             ASSERT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.fileList().fullPath(0), t.b());
         }},
        {ActionId::actToolsLoadsvBrowseAdd, 1,
         [](T& t, ScriptedDialogs& d) {
             writeFile(t.pic("x.svBrowseAdd"), "[Images]\r\nCount=1\r\n1=" + t.pic("a.png").toUtf8() + "\r\n\r\n");
             d.answerOpenFile(t.pic("x.svBrowseAdd"));
         },
         [](T& t, TfrmMain& w) {
             ASSERT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.fileList().fullPath(0), t.a());
         }},
        {ActionId::actGalleryStretch, 1, nothing,
         [](T&, TfrmMain& w) { EXPECT_FALSE(w.action(ActionId::actGalleryStretch)->isChecked()); }},
        {ActionId::actThumbsRefresh, 1, [](T& t, ScriptedDialogs&) { makePicture(t.pic("c.png"), 2, 2); },
         [](T&, TfrmMain& w) { EXPECT_EQ(w.fileList().count(), 3); }},
        {ActionId::actFavAdd, 1, nothing,
         [](T& t, TfrmMain& w) { EXPECT_EQ(w.favorites().back(), t.picsFolder()); }},
        {ActionId::actFavDelete, 1,
         [](T& t, ScriptedDialogs& d) {
             // Adds a favourite that can be deleted without touching others. It goes to the end,
             // so its row is the list's size less one.
             FavoritesCommands* f = t.win->favoritesCommands();
             f->appendFavorites({"/gone/"});
             f->lvFavs()->setCurrentRow(int(f->favorites().size()) - 1);
             d.answerQuestion(true);
         },
         [](T&, TfrmMain& w) { EXPECT_EQ(std::count(w.favorites().begin(), w.favorites().end(), "/gone/"), 0); }},
        {ActionId::actFavAddDir, 1, [](T& t, ScriptedDialogs& d) { d.answerFolder(t.pics.path() + "/coll"); },
         [](T& t, TfrmMain& w) { EXPECT_EQ(w.favorites().back(), t.picsFolder() + "coll/"); }},
        {ActionId::actFavCollate, 1,
         [](T& t, ScriptedDialogs&) { t.win->favoritesCommands()->appendFavorites({t.picsFolder()}); },
         [](T&, TfrmMain& w) {
             // Two rows prove little, because the folder was already listed with two pictures. The
             // icon and the status text show that the rows come from the collation.
             ASSERT_EQ(w.fileList().count(), 2);
             EXPECT_EQ(w.fileList().row(1).icon, 5);
             EXPECT_EQ(w.statusText(), "Completed Collation");
         }},
        {ActionId::actTagFile, 1, [](T& t, ScriptedDialogs&) { t.useTagFile("[TagRegistry]\r\nCount=1\r\n1=Holiday\r\n"); },
         [](T& t, TfrmMain& w) {
             // The tag has to reach both places: the row on screen and the tag's list in the tag
             // file.
             EXPECT_EQ(w.fileList().row(0).tags, "Holiday");
             EXPECT_EQ(t.tagged("Holiday"), Strings{t.a()});
         }},
        {ActionId::actTagAdd, 1,
         [](T&, ScriptedDialogs& d) {
             // New tags are named in the same dialog class as new categories, so the dialog can't
             // tell the two actions apart.
             d.answerValues<TfrmDLGCat>([](TfrmDLGCat::Values shown) { shown.name = "Cats"; return shown; });
         },
         [](T& t, TfrmMain& w) {
             EXPECT_EQ(w.tagList().back(), "Cats");
             // Still three categories, so the name went to the tags and not to the collection.
             EXPECT_EQ(t.categories().size(), 3u);
         }},
        {ActionId::actTagDelete, 1,
         [](T& t, ScriptedDialogs& d) {
             // The tag starts with one file, so the empty result in the check shows that its list
             // went along with its name.
             t.useTagFile("[TagRegistry]\r\nCount=1\r\n1=Holiday\r\n[Tag_Holiday]\r\nCount=1\r\n1=" + pathToQ(t.a()).toUtf8() + "\r\n");
             d.answerQuestion(true);
         },
         [](T& t, TfrmMain& w) {
             EXPECT_TRUE(w.tagList().empty());
             EXPECT_TRUE(t.tagged("Holiday").empty());
         }},
        {ActionId::actTagTidy, 1,
         [](T& t, ScriptedDialogs&) {
             // One entry names a file that does not exist and the other names a. Tidying must drop
             // the first, keep the second and leave the tag itself in place.
             t.useTagFile("[TagRegistry]\r\nCount=1\r\n1=Holiday\r\n[Tag_Holiday]\r\nCount=2\r\n1=/gone.png\r\n2=" + pathToQ(t.a()).toUtf8() + "\r\n");
         },
         [](T& t, TfrmMain& w) {
             EXPECT_EQ(t.tagged("Holiday"), Strings{t.a()});
             EXPECT_EQ(w.tagList(), Strings{"Holiday"});
         }},
        {ActionId::actOptionsUseRelative, 1, nothing, [](T&, TfrmMain& w) {
             // The stored option and the action's tick have to change together.
             EXPECT_TRUE(w.state().FUseRelativePaths);
             EXPECT_TRUE(w.action(ActionId::actOptionsUseRelative)->isChecked());
         }},
        {ActionId::actToolsLoadListFile, 1,
         [](T& t, ScriptedDialogs& d) {
             writeFile(t.pic("list.txt"), QByteArray::fromStdString(t.b() + "\r\n"));
             d.answerOpenFile(t.pic("list.txt"));
         },
         [](T& t, TfrmMain& w) {
             ASSERT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.fileList().fullPath(0), t.b());
             EXPECT_EQ(w.fileList().row(0).icon, 6);
         }},
        {ActionId::actToolsSaveListToFile, 1, [](T& t, ScriptedDialogs& d) { d.answerSaveFile(t.pic("saved.txt")); },
         [](T& t, TfrmMain&) {
             QFile f(t.pic("saved.txt"));
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             // Both rows are saved although only row 0 is selected, in list order, with a line end
             // after the last one too.
             EXPECT_EQ(f.readAll().toStdString(), t.a() + "\r\n" + t.b() + "\r\n");
         }},
        {ActionId::actToolsRenamer, 1,
         [](T&, ScriptedDialogs& d) {
             d.answerDialog(expectDialog<TfrmDLGRenamer>([](TfrmDLGRenamer& r) {
                 // The pattern gives the first file the number 1 padded to three digits, so a.png
                 // becomes r001.png and keeps its extension.
                 r.setValues({"r%Lead100%"});
                 r.BitBtn1Click();
                 // The click only starts the renaming. Waiting inside the answer keeps the dialog
                 // open until the run is over.
                 EXPECT_TRUE(waitFor([&] { return !r.running(); }));
             }));
         },
         [](T& t, TfrmMain& w) {
             // Only the selected a.png is renamed, and the list then shows that one file.
             ASSERT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.fileList().fullPath(0), t.picsFolder() + "r001.png");
         }},
        {ActionId::actToolsUndoRename, 1,
         [](T& t, ScriptedDialogs& d) {
             // Does a real rename with a journal first, so the action has one step to take back.
             // The journal's place depends on the state home, which is unset above for this
             // reason.
             Renamer renamer({t.a()});
             RenameJournal journal;
             renamer.run(renamer.plan("moved"), &journal, {});
             d.expectMessage("1 file renamed back to its old name.");
         },
         [](T& t, TfrmMain&) { EXPECT_TRUE(QFileInfo::exists(t.pic("a.png"))); }},
        // File tools: a.png and b.png are identical; row 0 (a.png) is selected.
        {ActionId::actListViewCopyTo, 1, [](T& t, ScriptedDialogs& d) { d.answerFolder(t.target()); },
         [](T& t, TfrmMain& w) {
             EXPECT_TRUE(t.inTarget("a.png"));
             // A copy leaves the source where it was, so both rows stay; the move case below drops
             // to one.
             EXPECT_EQ(w.fileList().count(), 2);
             EXPECT_EQ(w.statusText(), "Copy operation complete");
         }},
        {ActionId::actListViewMoveTo, 1,
         [](T& t, ScriptedDialogs& d) {
             // Moving asks for the folder and then for confirmation, while copying asks for the
             // folder only.
             d.answerFolder(t.target());
             d.answerQuestion(true);
         },
         [](T& t, TfrmMain& w) {
             EXPECT_TRUE(t.inTarget("a.png"));
             EXPECT_FALSE(QFileInfo::exists(t.pic("a.png")));
             EXPECT_EQ(w.fileList().count(), 1);
         }},
        {ActionId::actListViewDeleteSelected, 1, [](T&, ScriptedDialogs& d) { d.answerQuestion(true); },
         [](T& t, TfrmMain& w) {
             EXPECT_FALSE(QFileInfo::exists(t.pic("a.png")));
             EXPECT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.statusText(), "Copy operation complete");
         }},
        {ActionId::actFileTrash, 1, nothing,
         [](T& t, TfrmMain& w) {
             EXPECT_FALSE(QFileInfo::exists(t.pic("a.png")));
             // With XDG_DATA_HOME unset, the trash falls back to .local/share under the home
             // folder, which is the test's own. No question is scripted, so the action must not
             // ask one.
             EXPECT_TRUE(QFileInfo::exists(t.home.path() + "/.local/share/Trash/files/a.png"));
             EXPECT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.statusText(), "Moved 1 file to the Trash");
         }},
        {ActionId::actGalleryCopyTo, 1, [](T& t, ScriptedDialogs& d) { d.answerFolder(t.target()); },
         [](T& t, TfrmMain& w) { EXPECT_EQ(w.statusText(), "Copied file a.png to " + t.target()); }},
        {ActionId::actThumbsCopyTo, 1, [](T& t, ScriptedDialogs& d) { d.answerFolder(t.target()); },
         [](T& t, TfrmMain& w) { EXPECT_EQ(w.statusText(), "Copied file a.png to " + t.target()); }},
        {ActionId::actGalleryMoveTo, 1,
         [](T& t, ScriptedDialogs& d) {
             d.answerFolder(t.target());
             d.answerQuestion(true);
         },
         [](T& t, TfrmMain& w) { EXPECT_EQ(w.statusText(), "Moved file a.png to " + t.target()); }},
        {ActionId::actThumbsMoveTo, 1,
         [](T& t, ScriptedDialogs& d) {
             // The page actions work on the one current picture and name it in the status text,
             // unlike the list view's copy and move.
             d.answerFolder(t.target());
             d.answerQuestion(true);
         },
         [](T& t, TfrmMain& w) { EXPECT_EQ(w.statusText(), "Moved file a.png to " + t.target()); }},
        {ActionId::actGalleryDeleteCurrent, 1, [](T&, ScriptedDialogs& d) { d.answerQuestion(true); },
         [](T&, TfrmMain& w) { EXPECT_EQ(w.statusText(), "Deleted file a.png"); }},
        {ActionId::actThumbsDelete, 1, [](T&, ScriptedDialogs& d) { d.answerQuestion(true); },
         [](T&, TfrmMain& w) { EXPECT_EQ(w.statusText(), "Deleted file a.png"); }},
        {ActionId::actListViewSelectDuplicates, 1, [](T&, ScriptedDialogs& d) { d.answerQuestion(false); },
         [](T& t, TfrmMain& w) {
             // Only row 0 was selected before. Since a and b are identical, both rows end up
             // selected, and the question that follows is answered with no.
             EXPECT_EQ(t.selected(), (std::vector<int>{0, 1}));
             EXPECT_EQ(w.statusText(), "Analysis complete, All 1 duplicate entries are selected!");
         }},
        {ActionId::actThumbsSelectDuplicates, 1, [](T&, ScriptedDialogs& d) { d.answerQuestion(false); },
         [](T& t, TfrmMain&) { EXPECT_EQ(t.selected(), (std::vector<int>{0, 1})); }},
        {ActionId::actListViewSelectedToList, 1, nothing,
         [](T& t, TfrmMain& w) {
             ASSERT_EQ(w.fileList().count(), 1);
             EXPECT_EQ(w.fileList().fullPath(0), t.a());
             // The list no longer mirrors a folder, so the remembered path has to be cleared.
             EXPECT_TRUE(w.state().FLastBrowsedPath.empty());
         }},
        {ActionId::actEditSelectAll, 1, nothing, [](T& t, TfrmMain&) { EXPECT_EQ(t.selected(), (std::vector<int>{0, 1})); }},
        {ActionId::actEditSelectNone, 1, nothing, [](T& t, TfrmMain&) { EXPECT_TRUE(t.selected().empty()); }},
        {ActionId::actEditSelectInvert, 1, nothing, [](T& t, TfrmMain&) { EXPECT_EQ(t.selected(), std::vector<int>{1}); }},
        {ActionId::actEditSelectBy, 1,
         [](T&, ScriptedDialogs& d) {
             d.answerValues<TfrmDLGSelectBy>([](SelectBySizeCriteria shown) {
                 // Both pictures are 4 by 4, so asking for width and height together still matches
                 // the two of them, as the status text counts.
                 shown.width = shown.height = 4;
                 shown.andOr = SelectBySizeCriteria::And;
                 return shown;
             });
             d.answerQuestion(false);
         },
         [](T& t, TfrmMain& w) {
             EXPECT_EQ(t.selected(), (std::vector<int>{0, 1}));
             EXPECT_EQ(w.statusText(), "Finished. (2) Results are selected");
         }},
        {ActionId::actToolsSelectSimilar, 1,
         [](T&, ScriptedDialogs& d) {
             d.answerValues<TfrmDLGSimilarStrictness>([](TfrmDLGSimilarStrictness::Values shown) {
                 shown.strictness = 0;
                 return shown;
             });
             // A second dialog follows the strictness one, and its values are accepted as shown.
             d.answerValues<TfrmDLGSimilar>([](TfrmDLGSimilar::Values shown) { return shown; });
         },
         [](T& t, TfrmMain& w) {
             // The two pictures form one group. Its first, a, is left unselected and only b is
             // marked, which gives one picture in one group.
             EXPECT_EQ(t.selected(), std::vector<int>{1});
             EXPECT_EQ(w.statusText(), "1 similar picture selected in 1 group.");
         }},
        {ActionId::actClipboardCopyFilename, 1, nothing,
         [](T& t, TfrmMain&) { EXPECT_EQ(QGuiApplication::clipboard()->text(), t.pic("a.png")); }},
        {ActionId::actClipboardCopyImage, 1, nothing,
         [](T&, TfrmMain&) {
             // The clipboard was emptied just before the trigger, so a 4 by 4 image on it must
             // come from this action.
             EXPECT_EQ(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(), QSize(4, 4));
         }},
    };
    // The entries that share one handler: each hands it its own tag.
    for (const auto& [id, page] : {std::pair{ActionId::btnViewStyle_ListView, ViewPage::List},
                                  {ActionId::btnViewStyle_Gallery, ViewPage::Gallery},
                                  {ActionId::btnViewStyle_Thumbs, ViewPage::Thumbs}})
        cases.push_back({id, 1,
                         [page](T& t, ScriptedDialogs&) {
                             // Starts on another page, so the switch can be seen: the List case
                             // begins on Gallery and the other two on List.
                             t.win->showViewPage(page == ViewPage::List ? ViewPage::Gallery : ViewPage::List);
                         },
                         [id, page](T&, TfrmMain& w) {
                             EXPECT_EQ(w.viewPage(), page);
                             EXPECT_TRUE(w.action(id)->isChecked());
                         }});
    // The number is the tag the shared handler receives, not the place in the menu: Real Size
    // stands in the middle but has 0. The lambdas copy id and tag because they run long after this
    // loop has ended.
    for (const auto& [id, tag] : {std::pair{ActionId::mnuGalleryZoomQuarter, 2}, {ActionId::mnuGalleryZoomHalf, 1},
                                 {ActionId::mnuGalleryZoomReal, 0}, {ActionId::mnuGalleryZoomDouble, 3},
                                 {ActionId::mnuGalleryZoomTriple, 4}})
        cases.push_back({id, 1, [](T& t, ScriptedDialogs&) { t.win->showViewPage(ViewPage::Gallery); },
                         [id, tag](T&, TfrmMain& w) {
                             EXPECT_EQ(w.findChild<GalleryPage*>()->zoomTag(), tag);
                             EXPECT_TRUE(w.action(id)->isChecked());
                             // Picking a fixed zoom must also turn stretching off.
                             EXPECT_FALSE(w.action(ActionId::actGalleryStretch)->isChecked());
                         }});
    for (const auto& [id, size] : {std::pair{ActionId::mnuThumbSize32, 32}, {ActionId::mnuThumbSize48, 48},
                                  {ActionId::mnuThumbSize64, 64}, {ActionId::mnuThumbSize96, 96},
                                  {ActionId::mnuThumbSize128, 128}, {ActionId::mnuThumbSize150, 150},
                                  {ActionId::mnuThumbSize256, 256}, {ActionId::mnuThumbSize384, 384},
                                  {ActionId::mnuThumbSize512, 512}})
        cases.push_back({id, 1, [size](T& t, ScriptedDialogs&) { t.win->state().FThumbSize = size == 32 ? 48 : 32; },
                         [id, size](T&, TfrmMain& w) {
                             // The size was first set to something else, 48 for the 32 entry and
                             // 32 for the others, so equality here means that the action wrote it.
                             EXPECT_EQ(w.state().FThumbSize, size);
                             EXPECT_TRUE(w.action(id)->isChecked());
                             // The new size must also be in the settings file by now, while the
                             // window is still open.
                             TBigIniFile settings(w.state().FSettingsFile);
                             EXPECT_EQ(settings.ReadString("Settings", "ThumbSize", ""), std::to_string(size));
                         }});
    // The second value is the code handed to the wallpaper setter, which differs from the menu
    // entry's data: Fill has 1 in the menu but passes 10.
    for (const auto& [id, style] : {std::pair{ActionId::mnuWallpaperFit, 6}, {ActionId::mnuWallpaperFill, 10},
                                   {ActionId::mnuWallpaperCentered, 0}, {ActionId::mnuWallpaperTiled, 1},
                                   {ActionId::mnuWallpaperStretch, 2}}) {
        // Shared by the two lambdas below, which outlive this pass of the loop. A new vector for
        // each style keeps the recorded codes apart.
        auto styles = std::make_shared<std::vector<int>>();
        cases.push_back({id, 1,
                         [styles](T& t, ScriptedDialogs&) {
                             // Stands in for the real setter, so the desktop is left alone. The
                             // text it returns must turn up at the end of the status message.
                             t.win->clipboardCommands()->setWallpaperSetter([styles](const std::string&, int code) {
                                 styles->push_back(code);
                                 return QStringLiteral("by test");
                             });
                         },
                         [styles, id, style](T&, TfrmMain& w) {
                             // Comparing the whole vector also proves that the setter was called
                             // exactly once.
                             EXPECT_EQ(*styles, std::vector<int>{style});
                             EXPECT_EQ(w.statusText(), "Wallpaper set to a.png (" + w.action(id)->text() + ", by test)");
                         }});
    }

    QSet<int> covered;
    for (const ActionCase& c : cases) {
        // The cases share one test, so this adds the action's name to any failure reported within
        // the pass.
        SCOPED_TRACE(actionName(c.id));
        covered.insert(int(c.id));
        // No window is open at this point, so the files can be replaced without one watching or
        // using them.
        resetFiles();
        dialogs = ScriptedDialogs();  // what one case left unanswered must not answer the next
        TfrmMain& w = prepare(c.category);
        // Without showing the window, the exit case would pass for nothing, as a window that was
        // never shown is not visible either.
        w.show();
        // Runs after prepare, so a file that is changed or removed here differs from what the
        // window has already read.
        c.before(*this, dialogs);
        QGuiApplication::clipboard()->clear();
        w.action(c.id)->trigger();
        EXPECT_TRUE(waitFor([&] { return !w.jobs().anyRunning(); }));  // its job, if it runs one
        // A failed ASSERT in a check leaves only that lambda, so the clean-up below and the
        // remaining cases still run.
        c.check(*this, w);
        // Destroys the window before the next pass replaces its files. From here on w refers to
        // nothing and must not be used.
        win.reset();
        EXPECT_TRUE(dialogs.allAnswered()) << "a scripted dialog was not shown";
    }
    // Every bound action has its case.
    for (const ActionDef& def : start().actionTable()) {
        // Rows without a handler are disabled actions with nothing to run, so they need no case.
        if (def.handler) {
            EXPECT_TRUE(covered.contains(int(def.id))) << "no case for " << actionName(def.id);
        }
    }
}

} // namespace
} // namespace kalmora
