// The main window: start-up, settings, lists, views, browser, help and the window itself.

#include "mainwindow/MainWindowFixture.h"
#include "collection/ui/CollectionCommands.h"
#include "foundation/BigIniFile.h"
#include "mainwindow/KeysPage.h"
#include "mainwindow/TfrmMain.h"
#include "mainwindow/ThumbnailPage.h"
#include "platform/QtBridge.h"
#include "platform/ui/Ribbon.h"
#include "support/SharedThumbnails.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

using namespace test;

// ----- start, settings, close -----

QString thumbsHeader(TfrmMain& w)
{
    // Finds the page by its object name. The text "(no page)" turns a failed lookup into a
    // readable mismatch in the caller's comparison, where a null pointer would end the whole test
    // run.
    const auto* page = w.findChild<ThumbnailPage*>("pgThumbs");
    return page ? page->header() : QStringLiteral("(no page)");
}

TEST_F(MainWindowTest, FirstStartUsesDefaultsAndCloseWritesEveryKey)
{
    // Has to exist before start(): the start lists the home folder, and both the expected row and
    // the count in "1 picture in" come from this one file.
    makePicture(home.path() + "/at-home.png", 4, 4);
    TfrmMain& w = start();
    EXPECT_TRUE(QDir(config.path() + "/Kalmora").exists());
    EXPECT_EQ(w.mainPage(), 0);
    EXPECT_EQ(w.browserPanel()->root(), "/");
    EXPECT_EQ(w.browserPanel()->path(), pathFromQ(home.path()) + "/");
    EXPECT_EQ(names(), QStringList{"at-home.png"});  // the start lists the restored folder
    EXPECT_EQ(w.statusText(), "Ready: 1 picture in " + home.path() + "/");
    EXPECT_EQ(w.viewPage(), ViewPage::List);
    EXPECT_EQ(w.state().FThumbSize, 150);
    EXPECT_FALSE(w.state().FUseRelativePaths);
    EXPECT_TRUE(w.action(ActionId::actGalleryStretch)->isChecked());
    EXPECT_EQ(w.browserTabName(), "tsBrowser");
    EXPECT_TRUE(w.welcomeDocumentSource().endsWith("/Help/Welcome.html"));
    // Start-up alone leaves no settings file. That makes the check after close() meaningful, since
    // the file found there can then come from closing alone.
    EXPECT_FALSE(QFile::exists(settingsPath()));

    w.close();
    ASSERT_TRUE(QFile::exists(settingsPath()));
    TBigIniFile ini(pathFromQ(settingsPath()));
    // ReadString() gives back its default for a key that is not in the file. A marker no setting
    // would hold tells a key that was not written from one stored with an empty value.
    const std::string absent = "<absent>";
    const std::pair<const char*, const char*> keys[] = {
        {"Search", "Type"}, {"Search", "LastTerm"}, {"Search", "Recurse"}, {"Search", "LastPath"},
        {"SearchMRU", "Count"}, {"FileMRU", "Count"}, {"Browser", "Root"}, {"Browser", "Path"},
        {"ViewStyle", "Page"}, {"Favorites", "Count"}, {"Settings", "UseRelativePaths"}, {"DirCollate", "Count"},
        {"Settings", "ThumbSize"}, {"Settings", "BrowsePanelWidth"}, {"Gallery", "Stretch"},
        {"Thumbnails", "UseSharedCache"}};
    for (const auto& [section, key] : keys)
        EXPECT_NE(ini.ReadString(section, key, absent), absent) << section << "/" << key;
    EXPECT_EQ(ini.ReadString("Browser", "Root", ""), "/");
    // The defaults passed to these reads differ from the expected values (0 against 150, false
    // against true). A key that was not written therefore fails the check and cannot pass through
    // its own default.
    EXPECT_EQ(ini.ReadInteger("Settings", "ThumbSize", 0), 150);
    EXPECT_EQ(ini.ReadInteger("Settings", "BrowsePanelWidth", 0), 335);
    EXPECT_TRUE(ini.ReadBool("Gallery", "Stretch", false));
    EXPECT_TRUE(ini.ReadBool("Thumbnails", "UseSharedCache", false));
}

TEST_F(MainWindowTest, TheSharedThumbnailCacheCanBeSwitchedOffInTheSettings)
{
    QDir().mkpath(config.path() + "/Kalmora");
    writeFile(settingsPath(), "[Thumbnails]\r\nUseSharedCache=0\r\n");
    TfrmMain& w = start();
    EXPECT_FALSE(w.state().FUseSharedCache);
    w.close();
    // The default is true here, the opposite of what is expected, so the check passes only if
    // closing kept the stored 0.
    EXPECT_FALSE(TBigIniFile(pathFromQ(settingsPath())).ReadBool("Thumbnails", "UseSharedCache", true));
}

TEST_F(MainWindowTest, APictureTheWindowDeletesDropsItsSharedThumbnail)
{
    makePicture(pic("a.png"), 10, 10);
    const std::string a = pathFromQ(pic("a.png"));
    // The shared thumbnail must exist before the delete. Without it the last wait would succeed at
    // once and prove nothing about the window.
    ASSERT_TRUE(cacheThumbnail(a));
    TfrmMain& w = start({pic("a.png")});
    // Waits for the row and for running jobs to end, so that the delete starts from a settled
    // window with a picture to act on.
    ASSERT_TRUE(waitFor([&] { return w.fileList().count() == 1 && !w.jobs().anyRunning(); }));
    // The answer is handed over before the trigger, because the action asks its question while it
    // runs and nobody is there to press a button.
    dialogs.answerQuestion(true);
    w.action(ActionId::actGalleryDeleteCurrent)->trigger();
    // File and thumbnail are waited for separately: neither is assumed to be gone when trigger()
    // returns. The file goes first in the test because the thumbnail check means little while the
    // picture is still there.
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(pic("a.png")); }));
    EXPECT_TRUE(waitFor([&] { return !hasThumbnailFile(a); }));
}

TEST_F(MainWindowTest, TheConstructorNeitherListsNorPumpsMessages)
{
    makePicture(home.path() + "/first.png", 2, 2);
    bool pumped = false;
    // A zero timer fires at the next pass of the event loop. If the constructor processed
    // messages, even once, the flag would already be true at the first check below.
    QTimer::singleShot(0, [&] { pumped = true; });
    // Built by hand and not through start(), as the test must look at the window before the event
    // loop runs. The list has the shape of a command line: the program name first, then the first
    // real argument.
    win = std::make_unique<TfrmMain>(QStringList{"Kalmora", home.path()}, &dialogs);
    EXPECT_FALSE(pumped);
    EXPECT_TRUE(win->fileList().isEmpty());
    EXPECT_FALSE(win->isStartedUp());
    EXPECT_EQ(win->mainPage(), 1);  // an argument shows the main interface from the first paint

    // Waiting runs the event loop, which lets the zero timer fire and the postponed part of the
    // start-up finish. The listing of the folder belongs to that part, so the names are checked
    // after it.
    ASSERT_TRUE(waitFor([this] { return win->isStartedUp(); }));
    EXPECT_TRUE(pumped);
    EXPECT_EQ(names(), QStringList{"first.png"});
}

TEST_F(MainWindowTest, SavedSettingsAreRestoredAndOtherKeysKept)
{
    makePicture(pic("a.png"), 5, 5);
    makePicture(pic("b.jpg"), 6, 6);
    const QByteArray folder = pics.path().toUtf8() + "/";
    // The values differ from the defaults a first start shows: ThumbSize 200 against 150, page 1
    // against 0, Stretch 0 against 1, panel width 400 against 335. A setting that is not read back
    // therefore cannot pass by accident.
    writeFile(settingsPath(),
              "[Search]\r\nType=1\r\nLastTerm=beach\r\nRecurse=1\r\nLastPath=/srv/photos/\r\n\r\n"
              "[SearchMRU]\r\nCount=2\r\n1=beach\r\n2=tom\r\n\r\n"
              "[FileMRU]\r\nCount=1\r\n1=/nowhere/x.Kalmora\r\n\r\n"
              "[Browser]\r\nRoot=/\r\nPath=" + folder + "\r\n\r\n"
              "[ViewStyle]\r\nPage=1\r\n\r\n"
              "[Favorites]\r\nCount=1\r\n1=/srv/fav/\r\n\r\n"
              "[Settings]\r\nUseRelativePaths=1\r\nThumbSize=200\r\nBrowsePanelWidth=400\r\nRenamer_Mask=IMG_###\r\n\r\n"
              "[DirCollate]\r\nCount=2\r\n1=/srv/a/\r\n2=/srv/b/\r\n\r\n"
              "[Gallery]\r\nStretch=0\r\n\r\n"
              "[Export]\r\nSorvane_OutputDir=/srv/out/\r\n\r\n");
    TfrmMain& w = start();
    EXPECT_EQ(w.browserPanel()->path(), folder.toStdString());
    EXPECT_EQ(names().size(), 2);
    EXPECT_EQ(w.viewPage(), ViewPage::Gallery);
    EXPECT_TRUE(w.viewStyleButton(1)->isChecked());
    EXPECT_FALSE(w.viewStyleButton(0)->isChecked());
    // The gallery shows one picture, so restoring that page also needs a current row. Index and
    // selected row are checked together because they have to agree.
    EXPECT_EQ(w.state().FCurrentIndex, 0);
    EXPECT_EQ(w.selectedRow(), 0);
    EXPECT_EQ(w.state().FThumbSize, 200);
    EXPECT_TRUE(w.state().FUseRelativePaths);
    EXPECT_TRUE(w.action(ActionId::actOptionsUseRelative)->isChecked());
    EXPECT_FALSE(w.action(ActionId::actGalleryStretch)->isChecked());
    EXPECT_EQ(w.state().FMRUList, std::vector<std::string>{"/nowhere/x.Kalmora"});
    EXPECT_EQ(w.favorites(), std::vector<std::string>{"/srv/fav/"});
    EXPECT_EQ(w.dirList(), (QStringList{"/srv/a/", "/srv/b/"}));

    w.close();
    // Opened after close(), so that it reads what the window left on disk and not the text written
    // at the top of the test.
    TBigIniFile ini(pathFromQ(settingsPath()));
    EXPECT_EQ(ini.ReadInteger("Search", "Type", 0), 1);
    EXPECT_EQ(ini.ReadString("Search", "LastTerm", ""), "beach");
    EXPECT_TRUE(ini.ReadBool("Search", "Recurse", false));
    EXPECT_EQ(ini.ReadString("Search", "LastPath", ""), "/srv/photos/");
    std::vector<std::string> terms, dirs;
    ini.ReadList("SearchMRU", terms, "");
    ini.ReadList("DirCollate", dirs, "");
    EXPECT_EQ(terms, (std::vector<std::string>{"beach", "tom"}));
    EXPECT_EQ(dirs, (std::vector<std::string>{"/srv/a/", "/srv/b/"}));
    EXPECT_EQ(ini.ReadInteger("ViewStyle", "Page", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Settings", "BrowsePanelWidth", 0), 400);
    EXPECT_FALSE(ini.ReadBool("Gallery", "Stretch", true));
    // Keys of other commands stay as they were.
    EXPECT_EQ(ini.ReadString("Settings", "Renamer_Mask", ""), "IMG_###");
    EXPECT_EQ(ini.ReadString("Export", "Sorvane_OutputDir", ""), "/srv/out/");
}

TEST_F(MainWindowTest, RestoredThumbnailViewStartsOnTheFirstPicture)
{
    makePicture(pic("a.png"), 5, 5);
    makePicture(pic("b.png"), 5, 5);
    writeFile(settingsPath(), "[Browser]\r\nPath=" + pics.path().toUtf8() + "/\r\n\r\n[ViewStyle]\r\nPage=2\r\n");
    TfrmMain& w = start();
    EXPECT_EQ(w.viewPage(), ViewPage::Thumbs);
    EXPECT_TRUE(w.viewStyleButton(2)->isChecked());
    // The thumbnail page fills in after the window is up, then selects the first picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.selectedRow() == 0; }, 20000));
    EXPECT_EQ(w.state().FCurrentIndex, 0);
    EXPECT_EQ(w.state().FThumbPageStart, 0);
    EXPECT_EQ(thumbsHeader(w), "Thumbnail View");
}

TEST_F(MainWindowTest, SavedFolderThatVanishedFallsBackSilently)
{
    writeFile(settingsPath(), "[Browser]\r\nRoot=/media/gone/\r\nPath=/media/gone/photos/\r\n");
    TfrmMain& w = start();  // no message expected
    // Root and path fall back together. Keeping one of the two saved values would leave the panel
    // with a path it cannot reach.
    EXPECT_EQ(w.browserPanel()->root(), "/");
    EXPECT_EQ(w.browserPanel()->path(), pathFromQ(home.path()) + "/");
}

// ----- recently used collections -----

TEST_F(MainWindowTest, MruKeepsExistingSortedAndAppendsTheNewPath)
{
    TfrmMain& w = start();
    // Makes an empty file and returns its path. The files have to exist, since an update of the
    // list drops entries whose file is gone; their content plays no part.
    auto coll = [this](const char* name) {
        const QString p = pic(name);
        writeFile(p, "");
        return pathFromQ(p);
    };
    const std::string a = coll("A.Kalmora"), c = coll("c.Kalmora"), b = coll("B.Kalmora");
    w.AddToMRU(a);
    w.AddToMRU(c);
    w.AddToMRU(b);
    // An update sorts what is already in the list and puts a new path at the end: A and c are
    // sorted, then B is added, giving A, c, B. Adding A again brings no new entry, so the next
    // result is the sorted list alone: A, B, c.
    EXPECT_EQ(w.state().FMRUList, (std::vector<std::string>{a, c, b}));
    w.AddToMRU(a);  // takes its sorted place, not added twice
    EXPECT_EQ(w.state().FMRUList, (std::vector<std::string>{a, b, c}));
    QFile::remove(pathToQ(c));
    EXPECT_EQ(w.state().FMRUList.size(), 3u);  // pruned only at the next update
    const std::string d = coll("d.Kalmora");
    // The first result still holds c although its file was removed: the call returns with the list
    // A, B, c, d, and c goes once the worker has reported. Code that reads the list right after an
    // update must be ready for such an entry.
    w.AddToMRU(d);
    EXPECT_EQ(w.state().FMRUList, (std::vector<std::string>{a, b, c, d}));  // looked at on a worker
    ASSERT_TRUE(waitFor([&] { return w.state().FMRUList == std::vector<std::string>{a, b, d}; }));

    // Every update is saved at once; the menu lists file names and carries the paths.
    TBigIniFile ini(pathFromQ(settingsPath()));
    std::vector<std::string> stored;
    ini.ReadList("FileMRU", stored, "");
    EXPECT_EQ(stored, w.state().FMRUList);
    // The menu is filled when it is about to show. Sending the signal by hand fills it without
    // opening a popup, and index 1 is then B in the list A, B, d.
    emit w.mruMenu()->aboutToShow();
    ASSERT_EQ(w.mruMenu()->actions().size(), 3);
    EXPECT_EQ(w.mruMenu()->actions().at(1)->text(), "B.Kalmora");
    EXPECT_EQ(w.mruMenu()->actions().at(1)->data().toString(), pathToQ(b));

    // A file name with an ampersand is shown as it is, not as a keyboard mnemonic.
    const std::string amp = coll("Tom & Jerry.Kalmora");
    w.AddToMRU(amp);
    emit w.mruMenu()->aboutToShow();
    // iconText() is compared because Qt strips mnemonic marks from it: a doubled ampersand comes
    // back as one. A single, unescaped ampersand would be taken for a mnemonic and be missing
    // here, while text() would show the doubled form.
    EXPECT_EQ(w.mruMenu()->actions().constLast()->iconText(), "Tom & Jerry.Kalmora");
    EXPECT_EQ(w.mruMenu()->actions().constLast()->data().toString(), pathToQ(amp));
}

TEST_F(MainWindowTest, MruEntryOpensTheCollection)
{
    const QString file = pic("trip.Kalmora");
    writeFile(file, "[Categories]\r\nCount=0\r\n");
    TfrmMain& w = start();
    // The list is set directly, so the entry can only come from popMRUPopup() building the menu
    // out of the state. Triggering it must use the path carried in the action's data, since the
    // text holds the file name alone.
    w.state().FMRUList = {pathFromQ(file)};
    w.popMRUPopup();
    w.mruMenu()->actions().at(0)->trigger();
    EXPECT_EQ(w.collectionCommands()->collectionFile(), pathFromQ(file));
    EXPECT_EQ(w.browserTabName(), "tsCategories");
}

// ----- command line -----

TEST_F(MainWindowTest, CommandLineCollectionInAnyCase)
{
    // The mixed case of the extension is the point: it must be recognised as a collection whatever
    // its letters look like, and opening it also brings the categories tab to the front.
    const QString file = pic("Family.KaLMoRa");
    writeFile(file, "[Categories]\r\nCount=0\r\n");
    TfrmMain& w = start({file});
    EXPECT_EQ(w.mainPage(), 1);
    EXPECT_EQ(w.collectionCommands()->collectionFile(), pathFromQ(file));
    EXPECT_EQ(w.browserTabName(), "tsCategories");
}

TEST_F(MainWindowTest, CommandLinePictureSelectsItsRowInTheGallery)
{
    for (const char* n : {"a.png", "b.JPG", "c.gif"})
        makePicture(pic(n), 10, 10);
    TfrmMain& w = start({pic("b.JPG")});
    EXPECT_EQ(w.mainPage(), 1);
    EXPECT_EQ(w.browserPanel()->path(), picsFolder());
    EXPECT_EQ(w.viewPage(), ViewPage::Gallery);
    EXPECT_TRUE(w.viewStyleButton(1)->isChecked());
    // An assertion and not an expectation, because the value is used as a row number in the next
    // line and -1 means that no picture is current.
    ASSERT_GE(w.state().FCurrentIndex, 0);
    EXPECT_EQ(pathToQ(w.fileList().row(w.state().FCurrentIndex).fileName), "b.JPG");
    // The row is found through the current index, not a fixed number, since the test does not set
    // the order of the list. The selection must consist of exactly that row.
    EXPECT_EQ(w.selectedRows(), std::vector<int>{w.state().FCurrentIndex});
}

TEST_F(MainWindowTest, CommandLineMissingPictureListsItsFolder)
{
    makePicture(pic("a.png"), 10, 10);
    TfrmMain& w = start({pic("gone.jpg")});
    EXPECT_EQ(names(), QStringList{"a.png"});
    // With the picture gone, its folder is still listed, but no picture becomes current. Row 0 is
    // selected all the same: selected row and current index are separate values and may differ,
    // here 0 and -1.
    EXPECT_EQ(w.state().FCurrentIndex, -1);
    EXPECT_EQ(w.selectedRow(), 0);
}

TEST_F(MainWindowTest, CommandLineFolderAndOtherArguments)
{
    makePicture(pic("a.png"), 10, 10);
    {
        // The inner block ends the life of this reference before start() is called a second time,
        // so that it cannot be used by mistake once another window has taken over.
        TfrmMain& w = start({pics.path()});  // no trailing separator
        EXPECT_EQ(w.browserPanel()->path(), picsFolder());
        // A folder argument stays on the list page. The switch to the gallery belongs to an
        // argument that names an existing picture.
        EXPECT_EQ(w.viewPage(), ViewPage::List);
        EXPECT_EQ(names(), QStringList{"a.png"});
    }
    writeFile(pic("notes.txt"), "x");
    TfrmMain& w = start({pic("notes.txt")});
    EXPECT_EQ(w.mainPage(), 1);
    EXPECT_EQ(w.browserPanel()->path(), pathFromQ(home.path()) + "/");  // ignored: the restored folder stays
}

// ----- drops -----

// Drags the files onto the window as the desktop does: enter, then drop. True when the
// window accepted the drag.
bool dropOnto(QWidget& target, const QList<QUrl>& urls)
{
    // The events keep just a pointer to the data, so it is declared first and outlives both of
    // them.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once and returns after the handler has run, so the accepted flag can
    // be read on the next line.
    QApplication::sendEvent(&target, &enter);
    // A target that refuses the drag never receives a drop on a real desktop, so the helper stops
    // here too.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

TEST_F(MainWindowTest, DroppedPicturesBecomeTheListAndFoldersTheDirList)
{
    const auto files = [this](std::initializer_list<const char*> names) {
        QList<QUrl> urls;
        for (const char* n : names)
            urls << QUrl::fromLocalFile(pic(n));
        return urls;
    };
    makePicture(pic("one.png"), 4, 4);
    makePicture(pic("two.jpg"), 4, 4);
    QDir(pics.path()).mkpath("sub");
    // A folder whose name looks like a file with an extension. The expectations below find it in
    // neither list: the pictures are one.png and two.jpg, and the folder list holds "sub" alone.
    QDir(pics.path()).mkpath("dotted.folder");
    writeFile(pic("readme.txt"), "x");
    TfrmMain& w = start();
    // Leaves the list page on purpose. The later check for the list page then shows that the drop
    // itself switched back.
    w.showViewPage(ViewPage::Gallery);
    EXPECT_TRUE(dropOnto(w, files({"one.png", "sub", "two.jpg", "dotted.folder", "readme.txt"})));
    EXPECT_EQ(names(), (QStringList{"one.png", "two.jpg"}));
    EXPECT_EQ(w.viewPage(), ViewPage::List);
    EXPECT_EQ(w.dirList(), QStringList{pic("sub")});
    EXPECT_FALSE(w.progressBar()->isVisible());

    dropOnto(w, files({"sub"}));
    waitForList();
    EXPECT_EQ(w.dirList(), QStringList{pic("sub")});  // once only
    dropOnto(w, files({"readme.txt"}));
    EXPECT_EQ(names(), (QStringList{"one.png", "two.jpg"}));  // nothing changes

    // Only local files count; a web address among them is left out.
    EXPECT_TRUE(dropOnto(w, {QUrl::fromLocalFile(pic("two.jpg")), QUrl("https://example.org/x.jpg")}));
    EXPECT_EQ(names(), QStringList{"two.jpg"});
    // Text without addresses is refused at the door.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// ----- list building, tags, clicks, sorting -----

TEST_F(MainWindowTest, BuildFileListSkipsMissingFilesAndRunsTheNewListSteps)
{
    // The capital extension checks that the file type is found regardless of case: the row must
    // still read "JPEG Image File".
    makePicture(pic("PHOTO.JPG"), 4, 4);
    makePicture(pic("z.png"), 4, 4);
    TfrmMain& w = start();
    const std::vector<std::string> paths = {pathFromQ(pic("PHOTO.JPG")), pathFromQ(pic("missing.gif")),
                                            pathFromQ(pic("z.png"))};
    // Both fields are set to the opposite of what a new list must leave behind (5 against -1,
    // false against true), so the checks after the build cannot pass on old values.
    w.state().FLastInfoIndex = 5;
    w.state().FThumbsDirty = false;
    // -1 means the callback has not run. The value 2 afterwards shows that it runs after the rows
    // are in place, so a callback may work with the finished list.
    int rowsWhenDone = -1;
    w.BuildFileList(&paths, 6, true, [&] { rowsWhenDone = w.fileList().count(); });
    // The rows are made on a worker: the list stays empty and the panel held until they come.
    EXPECT_TRUE(w.isBuildingList());
    EXPECT_TRUE(w.fileList().isEmpty());
    EXPECT_FALSE(w.browserPanel()->isEnabled());
    waitForList();
    // Three paths go in and two rows come out: missing.gif has no file and is skipped, so z.png
    // takes row 1. Row numbers therefore cannot be matched with positions in the list of paths.
    EXPECT_EQ(rowsWhenDone, 2);
    ASSERT_EQ(w.fileList().count(), 2);
    const FileRow& r = w.fileList().row(0);
    EXPECT_EQ(r.fileName, "PHOTO.JPG");
    EXPECT_EQ(r.folder, picsFolder());
    EXPECT_EQ(r.type, "JPEG Image File");
    EXPECT_EQ(r.icon, 6);
    EXPECT_EQ(w.fileList().row(1).type, "Portable Network Graphics Image");
    EXPECT_EQ(w.selectedRows(), std::vector<int>{0});
    EXPECT_EQ(w.state().FCurrentIndex, 0);
    EXPECT_EQ(w.state().FLastInfoIndex, -1);
    EXPECT_TRUE(w.state().FThumbsDirty);
    EXPECT_EQ(w.statusText(), "Completed Collation");
    EXPECT_EQ(w.listHeaderText(), "List View");
    EXPECT_TRUE(w.browserPanel()->isEnabled());
    EXPECT_FALSE(w.progressBar()->isVisible());

    w.BuildFileList(nullptr, 0, true);  // no list given: FileList stays
    EXPECT_EQ(w.fileList().count(), 2);
}

TEST_F(MainWindowTest, TagsColumnNamesTheTagsInRegistryOrder)
{
    makePicture(pic("beach.jpg"), 4, 4);
    makePicture(pic("tom.gif"), 4, 4);
    makePicture(pic("plain.png"), 4, 4);
    const QByteArray beach = pic("beach.jpg").toUtf8(), tom = pic("tom.gif").toUtf8();
    // The sections are arranged against the registry: Tag_Cats stands before Tag_Holiday, and Cats
    // is last in the registry. beach.jpg is in both, so "Holiday,Cats" can come only from the
    // order in TagRegistry, not from the order of the sections in the file. The file is in place
    // before the window starts.
    writeFile(config.path() + "/Kalmora/TagRegistry.cfg",
              "[Tag_Cats]\r\nCount=2\r\n1=" + tom + "\r\n2=" + beach + "\r\n\r\n"
              "[TagRegistry]\r\nCount=3\r\n1=Holiday\r\n2=Empty\r\n3=Cats\r\n\r\n"
              "[Tag_Holiday]\r\nCount=1\r\n1=" + beach + "\r\n\r\n");
    TfrmMain& w = start({pics.path()});
    EXPECT_EQ(w.tagList(), (std::vector<std::string>{"Holiday", "Empty", "Cats"}));
    // Collected by file name, because the test does not fix the order of the rows.
    std::map<std::string, std::string> tags;
    for (const FileRow& r : w.fileList().rows())
        tags[r.fileName] = r.tags;
    EXPECT_EQ(tags["beach.jpg"], "Holiday,Cats");
    EXPECT_EQ(tags["tom.gif"], "Cats");
    EXPECT_EQ(tags["plain.png"], "");
}

TEST_F(MainWindowTest, ClickShowsPictureSizeOncePerRow)
{
    // Width and height differ, so that a swap of the two would show in the header text.
    makePicture(pic("a.png"), 37, 21);
    // The extension gets this file into the list, while its content makes reading a size fail.
    // That is the case the second half of the test needs.
    writeFile(pic("broken.jpg"), "not a picture");
    TfrmMain& w = start({pics.path()});
    w.lvListViewColumnClick(FileList::ColPath);  // any order; find rows by name below
    const int good = names().indexOf("a.png"), bad = names().indexOf("broken.jpg");
    w.selectRow(good, true);
    w.lvListViewClick();
    // The size arrives some time after the click, so the header is waited for and not read at
    // once.
    ASSERT_TRUE(waitFor([&] { return w.listHeaderText() == "a.png (37 x 21)"; }));
    EXPECT_EQ(w.state().FLastInfoIndex, good);
    w.selectRow(bad, true);
    w.lvListViewClick();
    ASSERT_TRUE(waitFor([&] { return w.statusText().contains("broken.jpg"); }));
    EXPECT_EQ(w.listHeaderText(), "broken.jpg");  // named without a size, never the row before
    // The header names the file, but no row is remembered as measured. The index would otherwise
    // claim a size for a row that has none.
    EXPECT_EQ(w.state().FLastInfoIndex, -1);
    EXPECT_TRUE(w.statusText().contains("broken.jpg"));

    // The arrow keys move the current row as a click does, and the header follows.
    w.show();
    w.activateWindow();
    // Key events reach the table only when it has the focus in an active window, so the window is
    // shown and activated first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.listView()->setFocus();
    w.listView()->setCurrentIndex(w.fileList().index(bad, 0));
    // The order of the two files is not fixed, so the key is chosen to lead from the broken file
    // to the good one: with a.png at row 0 and broken.jpg at row 1 it is Up, otherwise Down.
    QTest::keyClick(w.listView(), good < bad ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return w.listHeaderText() == "a.png (37 x 21)"; }));
    EXPECT_EQ(w.state().FLastInfoIndex, good);
}

// Whatever takes the named picture away or makes another row current puts the header at rest.
TEST_F(MainWindowTest, ListHeaderNamesOnlyTheCurrentPicture)
{
    for (const char* n : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        makePicture(pic(n), 3, 2);
    QTemporaryDir elsewhere;
    TfrmMain& w = start({pics.path()});
    w.lvListViewColumnClick(FileList::ColName);
    // Brings the header out of its resting text before a case starts: it selects the picture,
    // clicks, and waits for the size, which is the same for these files. Without this step the
    // resting text checked afterwards could simply be left from before.
    const auto showSize = [&](const QString& name) {
        w.selectRow(int(names().indexOf(name)), true);
        w.lvListViewClick();
        return waitFor([&] { return w.listHeaderText() == name + " (3 x 2)"; });
    };
    const auto waitForFiles = [&] { return waitFor([&] { return !w.jobs().busy(); }); };
    const std::vector<std::string> textList = {pathFromQ(pic("d.png")), pathFromQ(pic("e.png"))};
    const std::vector<std::string> nothing;
    // The cases depend on their order, as they use up the files: a.png is deleted, b.png moved,
    // then c.png is clicked three times until the load leaves d.png and e.png, and the last case
    // empties the list. A new case has to name a picture still listed at its place.
    const struct {
        const char* name;
        const char* shown;                  // the picture clicked first
        std::function<void()> change;
    } cases[] = {
        {"delete", "a.png",
         [&] {
             dialogs.answerQuestion(true);
             w.action(ActionId::actListViewDeleteSelected)->trigger();
             waitForFiles();
         }},
        {"move", "b.png",
         [&] {
             dialogs.answerFolder(elsewhere.path());
             dialogs.answerQuestion(true);
             w.action(ActionId::actListViewMoveTo)->trigger();
             waitForFiles();
         }},
        {"another row", "c.png", [&] { w.selectRow(int(names().indexOf("d.png")), true); }},
        {"no row", "c.png", [&] { w.ClearSelection(); }},
        {"list load", "c.png",
         [&] {
             w.BuildFileList(&textList, 6, true);
             waitForList();
         }},
        {"empty list", "d.png",
         [&] {
             w.BuildFileList(&nothing, 6, true);
             waitForList();
         }},
    };
    for (const auto& c : cases) {
        // showSize() needs the row of the picture it is given, so the loop ends as soon as the
        // list has no rows. In a full run that happens after the last case, the one that empties
        // it.
        if (w.fileList().isEmpty())
            break;
        ASSERT_TRUE(showSize(c.shown)) << c.name;
        c.change();
        EXPECT_EQ(w.listHeaderText(), "List View") << c.name;
        EXPECT_EQ(w.state().FLastInfoIndex, -1) << c.name;
    }
    EXPECT_TRUE(w.fileList().isEmpty());
    // Looks at the disk as well, since rows that merely left the list would satisfy the header
    // checks too.
    EXPECT_FALSE(QFile::exists(pic("a.png")));
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/b.png"));

    // A sort keeps the header on its picture, now at another row.
    makePicture(pic("x.png"), 3, 2);
    const std::vector<std::string> two = {pathFromQ(pic("x.png")), pathFromQ(pic("e.png"))};
    w.BuildFileList(&two, 6, true);
    waitForList();
    ASSERT_TRUE(showSize("x.png"));
    // x.png starts at row 0 and e.png at row 1, and sorting by name swaps them. The remembered row
    // must follow its picture from 0 to 1; left at 0 it would point at e.png while the header
    // still names x.png.
    w.lvListViewColumnClick(FileList::ColName);
    EXPECT_EQ(names(), (QStringList{"e.png", "x.png"}));
    EXPECT_EQ(w.listHeaderText(), "x.png (3 x 2)");
    EXPECT_EQ(w.state().FLastInfoIndex, 1);
}

TEST_F(MainWindowTest, FileNamesInCaptionsAreNotReadAsMarkup)
{
    // Linux file names may hold '<' and '>': the caption and status line show them as typed.
    makePicture(pic("<b>x.png"), 5, 4);
    writeFile(pic("<i>bad.jpg"), "not a picture");
    TfrmMain& w = start({pics.path()});
    // Accepts two ways of showing a name as typed: a label fixed to plain text, or one on
    // automatic whose text Qt does not take for markup. Automatic mode decides from the text
    // itself, so it has to be tested with the text now shown. A label that is not found counts as
    // a failure.
    auto plain = [&w](const char* name) {
        const auto* label = w.findChild<QLabel*>(name);
        return label && (label->textFormat() == Qt::PlainText
                         || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())));
    };
    w.selectRow(int(names().indexOf("<b>x.png")), true);
    w.lvListViewClick();
    ASSERT_TRUE(waitFor([&] { return w.listHeaderText() == "<b>x.png (5 x 4)"; }));
    EXPECT_TRUE(plain("lblLVHeader"));
    w.selectRow(int(names().indexOf("<i>bad.jpg")), true);
    w.lvListViewClick();
    EXPECT_TRUE(waitFor([&] { return w.statusText().contains("<i>bad.jpg"); }));
    EXPECT_TRUE(plain("sbarText"));
}

TEST_F(MainWindowTest, FileNamesInTooltipsAreNotReadAsMarkup)
{
    // What a tooltip shows is its text as rich text would render it.
    const auto shown = [](const QString& tip) {
        QTextDocument doc;
        // Rendering as rich text makes the difference visible: an unescaped "<b>x.png" would come
        // out as "x.png", with the tag swallowed. Only a tooltip that escapes the name gives back
        // the full "<b>x.png".
        doc.setHtml(tip);
        return doc.toPlainText();
    };
    makePicture(pic("<b>x.png"), 2, 2);
    TfrmMain& w = start({pics.path()});
    const int row = int(names().indexOf("<b>x.png"));
    ASSERT_GE(row, 0);
    const FileList& list = w.fileList();
    EXPECT_EQ(shown(list.data(list.index(row, FileList::ColName), Qt::ToolTipRole).toString()), "<b>x.png");
    EXPECT_EQ(shown(list.data(list.index(row, FileList::ColPath), Qt::ToolTipRole).toString()), pics.path() + "/");

    const QString trip = pics.path() + "/<i>trip</i>.Kalmora";
    // No such file is created. The entry still appears because the list is set directly, without
    // the update that drops missing files.
    w.state().FMRUList = {pathFromQ(trip)};
    w.popMRUPopup();
    ASSERT_EQ(w.mruMenu()->actions().size(), 1);
    EXPECT_EQ(shown(w.mruMenu()->actions().front()->toolTip()), trip);
}

TEST_F(MainWindowTest, SortingFollowsTheHeaderRule)
{
    TfrmMain& w = start();
    for (const char* n : {"b.png", "a.jpg", "c.gif"})
        makePicture(pic(n), 2, 2);
    // The starting order b, a, c is sorted neither by name nor by type, so each first click on a
    // column has something to change.
    const std::vector<std::string> paths = {pathFromQ(pic("b.png")), pathFromQ(pic("a.jpg")), pathFromQ(pic("c.gif"))};
    w.BuildFileList(&paths, 0, true);
    waitForList();
    const QHeaderView* header = w.findChild<QTableView*>("lvListView")->horizontalHeader();
    // Folds two header properties into one number, with -1 for a hidden arrow. A hidden indicator
    // still has a section number, which would otherwise be mistaken for a sorted column.
    const auto arrow = [header] { return header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1; };
    EXPECT_EQ(arrow(), -1);  // the rows are in the order they came: no arrow
    EXPECT_EQ(w.sortColumn(), -1);
    w.setRowSelected(2, true);  // c.gif selected too: the selection moves with its row
    const struct {
        int column;
        QStringList rows;
    } clicks[] = {
        {FileList::ColName, {"a.jpg", "b.png", "c.gif"}},  // the first click sorts
        {FileList::ColType, {"c.gif", "a.jpg", "b.png"}},  // Compuserve, JPEG, Portable
        {FileList::ColType, {"c.gif", "a.jpg", "b.png"}},  // ascending only
        {FileList::ColName, {"a.jpg", "b.png", "c.gif"}},
    };
    for (const auto& c : clicks) {
        w.lvListViewColumnClick(c.column);
        EXPECT_EQ(names(), c.rows) << c.column;
        EXPECT_EQ(arrow(), c.column);
    }
    // The new list selected row 0, which was b.png, and c.gif at row 2 was added to it. After the
    // last sort by name the order is a, b, c, so the same two files are now rows 1 and 2.
    EXPECT_EQ(w.selectedRows(), (std::vector<int>{1, 2}));

    // Rows added out of order, or a new list, take the arrow away; a click on the same header sorts them.
    FileRow late;
    late.fileName = "0.png";
    late.folder = picsFolder();
    // Appended after c.gif, "0.png" breaks the order by name. The arrow must go, and the next
    // click on the same header has to sort again although that column was the last one clicked.
    w.fileList().append(late);
    EXPECT_EQ(arrow(), -1);
    w.lvListViewColumnClick(FileList::ColName);
    EXPECT_EQ(names().first(), "0.png");
    EXPECT_EQ(arrow(), FileList::ColName);
    // Rows taken out (a delete, a move) leave the rest in order: the arrow stays.
    std::vector<FileRow> rest(w.fileList().rows().begin() + 1, w.fileList().rows().end());
    w.fileList().setRows(std::move(rest));
    EXPECT_EQ(arrow(), FileList::ColName);
    w.BuildFileList(&paths, 0, true);
    waitForList();
    // The rows come in the order of the paths again: a sort applies to the rows present at the
    // click and is not carried over to a new list.
    EXPECT_EQ(arrow(), -1);
    EXPECT_EQ(names(), (QStringList{"b.png", "a.jpg", "c.gif"}));
}

TEST_F(MainWindowTest, ASecondListBuildIsRefusedWhileTheFirstRuns)
{
    for (const char* n : {"a.png", "b.png"})
        makePicture(pic(n), 2, 2);
    makePicture(home.path() + "/other.png", 2, 2);
    TfrmMain& w = start();
    const std::vector<std::string> first = {pathFromQ(pic("a.png")), pathFromQ(pic("b.png"))};
    const std::vector<std::string> second = {pathFromQ(home.path() + "/other.png")};
    bool firstDone = false, secondDone = false;
    // The two builds are started without a pass of the event loop between them, so the first is
    // still under way when the second arrives.
    w.BuildFileList(&first, 0, true, [&] { firstDone = true; });
    w.BuildFileList(&second, 0, true, [&] { secondDone = true; });
    EXPECT_EQ(w.statusText(), "A file list is being built; please wait until it is complete");
    // A drop meets the same refusal as a direct call. Refused requests are not queued: the list
    // ends with the files of the first build, and the second callback never runs, so a caller must
    // not count on it for cleaning up.
    w.FormDropFiles({pathToQ(second[0])});
    EXPECT_EQ(names(), (QStringList{"a.png", "b.png"}));
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(secondDone);
    EXPECT_FALSE(w.isBuildingList());
}

// ----- views -----

TEST_F(MainWindowTest, DoubleClickOpensTheGalleryAndButtonsFollowThePage)
{
    for (const char* n : {"a.png", "b.png"})
        makePicture(pic(n), 3, 3);
    TfrmMain& w = start({pics.path()});
    w.selectRow(1, true);
    w.lvListViewDblClick();
    EXPECT_EQ(w.viewPage(), ViewPage::Gallery);
    EXPECT_EQ(w.state().FCurrentIndex, 1);
    EXPECT_TRUE(w.viewStyleButton(1)->isChecked());
    EXPECT_FALSE(w.viewStyleButton(0)->isChecked());

    w.viewStyleButton(0)->click();
    EXPECT_EQ(w.viewPage(), ViewPage::List);
    EXPECT_TRUE(w.viewStyleButton(0)->isChecked());
    EXPECT_FALSE(w.viewStyleButton(1)->isChecked());

    // A precondition, not a result: the thumbnails are still out of date, so the click has to
    // enter the page with a list it has not shown yet.
    ASSERT_TRUE(w.state().FThumbsDirty);
    w.viewStyleButton(2)->click();
    EXPECT_EQ(w.viewPage(), ViewPage::Thumbs);
    EXPECT_TRUE(w.viewStyleButton(2)->isChecked());
    EXPECT_EQ(w.state().FThumbPageStart, 0);
    EXPECT_EQ(thumbsHeader(w), "Thumbnail View");  // as when the page is entered otherwise
    EXPECT_FALSE(w.viewStyleButton(3)->isVisible());
}

// ----- welcome page, help, browser -----

TEST_F(MainWindowTest, WelcomeButtons)
{
    TfrmMain& w = start();
    // The window is shown because the test later asks whether the menu and the window itself are
    // visible, and a child of a hidden window never is.
    w.show();
    auto button = [&w](const char* name) { return w.findChild<QPushButton*>(name); };
    button("btnMain")->click();
    EXPECT_EQ(w.mainPage(), 1);

    // Each button is tried from the welcome page again, so that the switch to page 1 is its own
    // doing and not left from the button before.
    w.showMainPage(0);
    // An empty answer stands for a cancelled dialog. The main interface must come up even then, so
    // the switch does not depend on a file being chosen.
    dialogs.answerSaveFile("");  // New asks for the file name; cancelled
    button("btnNewFile")->click();
    EXPECT_EQ(w.mainPage(), 1);

    w.showMainPage(0);
    dialogs.answerOpenFile("");  // cancelled
    button("btnOpenFile")->click();
    EXPECT_EQ(w.mainPage(), 1);

    w.showMainPage(0);
    button("btnOpenFile1")->click();
    EXPECT_EQ(w.mainPage(), 1);
    EXPECT_TRUE(w.mruMenu()->isVisible());
    w.mruMenu()->close();

    button("btnExit")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(QFile::exists(settingsPath()));
}

TEST_F(MainWindowTest, HelpLinksPagesAndPictures)
{
    TfrmMain& w = start();
    // In each case one of the two results is null: a link goes either to another program or to the
    // help panel. The loop expects an empty record of opened links for a page, which also catches
    // a page that is opened in both places.
    struct Case { const char* link; const char* opened; const char* page; };
    const Case cases[] = {
        {"http://example.org/a", "http://example.org/a", nullptr},
        {"HTTPS://EXAMPLE.ORG/", "https://example.org/", nullptr},
        {"mailto:someone@example.org", "mailto:someone@example.org", nullptr},
        {"help2.html", nullptr, "help2.html"},
    };
    for (const Case& c : cases) {
        // Cleared for each link, so that the comparison sees this click alone. The capital link is
        // expected in small letters because QUrl normalises scheme and host.
        opened.clear();
        w.htmWelcomeHotClick(QUrl(c.link));
        const QStringList expected = c.opened ? QStringList{c.opened} : QStringList{};
        EXPECT_EQ(opened, expected) << c.link;
        if (c.page) {
            EXPECT_EQ(w.welcomeDocumentSource(), helpPath(c.page)) << c.link;
        }
    }
    // Expected messages are announced before the call that shows them. The panel must then still
    // hold help2.html, the page loaded by the last case above.
    dialogs.expectMessage("File Missing\n\r" + helpPath("nowhere.html"));
    w.htmWelcomeHotClick(QUrl("nowhere.html"));
    EXPECT_EQ(w.welcomeDocumentSource(), helpPath("help2.html"));  // the panel keeps its page

    dialogs.expectMessage("Missing /no/such.html\n\rFor Loading into HTML Viewer");
    w.LoadHtmlPage("/no/such.html");

    EXPECT_EQ(w.HTMLGetImageX("pic.png").value<QImage>().size(), QSize(8, 6));
    // An invalid value is the sign for a picture that was not found; the caller gets no message in
    // that case.
    EXPECT_FALSE(w.HTMLGetImageX("absent.png").isValid());

    // F1 goes back to the welcome page from anywhere.
    w.showMainPage(1);
    w.action(ActionId::actHelpContents)->trigger();
    EXPECT_EQ(w.mainPage(), 0);
    EXPECT_EQ(w.welcomeDocumentSource(), helpPath("Welcome.html"));
}

TEST_F(MainWindowTest, AnInstalledCopyFindsItsHelpPagesInTheSharedDataFolder)
{
    // <prefix>/bin/kalmora with the pages in <prefix>/share/kalmora/Help.
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin") && QDir(prefix.path()).mkpath("share/kalmora/Help"));
    const QString help = prefix.path() + "/share/kalmora/Help/";
    writeFile(help + "Welcome.html", "<html><body><h1>Installed</h1></body></html>");
    writeFile(help + "help2.html", "<html><body><h1>Second</h1></body></html>");
    // Its size, 5 by 3, differs from the 8 by 6 picture of the ordinary help folder, so the check
    // below also tells which folder was used.
    makePicture(help + "pic.png", 5, 3);
    // Must be set before the window is made, since the welcome page is already loaded from the
    // help folder during the start.
    TfrmMain::setProgramFolder(prefix.path() + "/bin");
    TfrmMain& w = start();
    EXPECT_EQ(w.welcomeDocumentSource(), help + "Welcome.html");
    w.htmWelcomeHotClick(QUrl("help2.html"));
    EXPECT_EQ(w.welcomeDocumentSource(), help + "help2.html");
    EXPECT_EQ(w.HTMLGetImageX("pic.png").value<QImage>().size(), QSize(5, 3));

    // Pages beside the program win: the build tree's copy.
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin/Help"));
    writeFile(prefix.path() + "/bin/Help/Welcome.html", "<html><body><h1>Beside</h1></body></html>");
    // The folder beside the program appears while the window is running, and the action must find
    // it. The help folder therefore has to be looked up anew and not remembered from the start.
    w.action(ActionId::actHelpContents)->trigger();
    EXPECT_EQ(w.welcomeDocumentSource(), prefix.path() + "/bin/Help/Welcome.html");
}

TEST_F(MainWindowTest, OnlyWebAndMailLinksGoToOtherPrograms)
{
    // A scheme word elsewhere in a link must not hand a local file to the desktop's opener.
    TfrmMain& w = start();
    // Each link carries a web or mail scheme word outside the scheme: in a fragment, in a query in
    // capitals, and in a query of a relative link. A search through the whole text would match all
    // three, so the decision has to rest on the scheme QUrl parsed.
    const char* const links[] = {"file:///usr/bin/env#http:", "file:///tmp/x.desktop?u=HTTPS://a", "run.sh?mailto:x"};
    for (const char* link : links) {
        opened.clear();
        const QString target = QUrl(link).toString();
        // The message names the file that was looked for. A link with a slash appears as it
        // stands, while "run.sh?mailto:x" has none and is expected inside the help folder.
        dialogs.expectMessage("File Missing\n\r" + (target.contains('/') ? target : helpPath(target)));
        w.htmWelcomeHotClick(QUrl(link));
        EXPECT_TRUE(opened.isEmpty()) << link;
    }
}

TEST_F(MainWindowTest, AFolderThatCannotBeReadSaysSo)
{
    makePicture(pic("a.png"), 2, 2);
    TfrmMain& w = start();
    w.browserPanel()->setRootAndPath("/", picsFolder());
    w.tvBrowserClick();
    EXPECT_EQ(names(), QStringList{"a.png"});

    // A folder that went away after it was chosen: a message, and no stale list.
    w.browserPanel()->setRootAndPath("/", picsFolder() + "gone/");
    dialogs.expectMessage("gone");
    w.tvBrowserClick();
    EXPECT_TRUE(names().isEmpty());

    // A folder without read permission.
    const QString locked = pic("locked");
    makePicture(locked + "/x.png", 2, 2);
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Puts the permissions back when the test leaves, also through the skip below. Without that
    // the temporary folder could not be emptied and removed.
    struct Restore {
        QString path;
        ~Restore() { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    } restore{locked};
    // Some users, such as root, can read the folder despite its permissions. x.png was put there
    // so that a readable folder shows at least one entry; in that case the failure cannot be
    // produced and the test is skipped.
    if (QDir(locked).entryList(QDir::Files).size() > 0)
        GTEST_SKIP() << "permissions are not enforced for this user";
    w.browserPanel()->setRootAndPath("/", pathFromQ(locked) + "/");
    dialogs.expectMessage("locked");
    w.tvBrowserClick();
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(MainWindowTest, NavigateToPathFallsBackToTheHomeFolder)
{
    makePicture(home.path() + "/h.png", 2, 2);
    makePicture(pic("p.png"), 2, 2);
    TfrmMain& w = start();
    w.NavigateToPath(picsFolder());
    EXPECT_EQ(names(), QStringList{"p.png"});
    EXPECT_EQ(w.browserTabName(), "tsBrowser");

    // The fallback is a whole sequence: a message that names the bad path, root and path set back,
    // and the home folder listed. Checking the list as well makes sure the panel and the rows
    // belong to the same folder.
    const std::string gone = picsFolder() + "deleted/";
    dialogs.expectMessage("Path invalid, going to default!");
    w.NavigateToPath(gone);
    waitForList();
    EXPECT_TRUE(dialogs.shown().last().contains(pathToQ(gone) + " is not a folder"));  // names the path
    EXPECT_EQ(w.browserPanel()->root(), "/");
    EXPECT_EQ(w.browserPanel()->path(), pathFromQ(home.path()) + "/");
    EXPECT_EQ(names(), QStringList{"h.png"});
    EXPECT_EQ(w.viewPage(), ViewPage::List);

    // The listed folder again: nothing; a double click lists it anew.
    makePicture(home.path() + "/new.png", 2, 2);
    w.tvBrowserClick();
    // The folder now holds two pictures, but a single click on the folder already listed does not
    // read it again, so the count stays at 1. The double click forces the reading and gives 2.
    EXPECT_EQ(names().size(), 1);
    w.browserPanel()->tvBrowserDblClick();
    EXPECT_EQ(names().size(), 2);
}

TEST_F(MainWindowTest, CtrlAIsSelectAllExceptInTheCategoryList)
{
    TfrmMain& w = start();
    w.show();
    const QKeySequence ctrlA("Ctrl+A");
    w.listView()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.action(ActionId::actEditSelectAll)->shortcut(), ctrlA);
    EXPECT_TRUE(w.action(ActionId::actCollectionAddCat)->shortcut().isEmpty());
    QWidget* categories = w.collectionCommands()->categoriesPanel();
    ASSERT_NE(categories, nullptr);
    w.showBrowserTab(BrowserTab::tsCategories);
    // The panel itself may not take the focus, so the first child that can is used, with the panel
    // as the fallback when there is none.
    QWidget* focusable = categories;
    for (QWidget* child : categories->findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus) {
            focusable = child;
            break;
        }
    focusable->setFocus();
    QApplication::processEvents();
    // Whether the focus really arrives depends on the platform the test runs on, so the second
    // half is checked only when it did. The shortcut must move and not be shared: Qt treats a key
    // held by two enabled actions in the same context as ambiguous and triggers neither.
    if (QApplication::focusWidget() == focusable) {
        EXPECT_EQ(w.action(ActionId::actCollectionAddCat)->shortcut(), ctrlA);
        EXPECT_TRUE(w.action(ActionId::actEditSelectAll)->shortcut().isEmpty());
    }
}

TEST_F(MainWindowTest, RibbonHasTheThreeTabsAndTheirPanes)
{
    TfrmMain& w = start();
    Ribbon* r = w.ribbon();
    ASSERT_EQ(r->count(), 3);
    const QStringList tabs = {"General", "Collection", "Tools"};
    const QList<QStringList> panes = {
        {"General", "File", "Collection Actions", "View Styles", "Tools", "Help"},
        {"More", "Supported File Forrmats", "Extra Actions"},
        {"Various", "Tools", "Find"}};
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(r->tabText(t), tabs[t]);
        QStringList captions;
        // The captions are collected in the order of the panes, so a pane that changes place fails
        // as well as one that is renamed or dropped.
        for (RibbonPane* p : r->panes(t))
            captions << p->caption();
        EXPECT_EQ(captions, panes[t]);
    }
    EXPECT_EQ(r->height(), 112);
}

// help/Keys.html is the page made from the action table: a shortcut added, changed or
// dropped shows here. KALMORA_WRITE_KEYS_PAGE=1 writes the page afresh.
TEST_F(MainWindowTest, TheHelpsKeysPageIsMadeFromTheActionTable)
{
    TfrmMain& w = start();
    const QString page = KeysPageHtml(w.actionTable());
    // The page is looked up through an environment variable, because the test compares with the
    // copy in the source tree. If the variable is not set, the path starts at "/help" and opening
    // the file fails with that path in the message.
    const QString file = qEnvironmentVariable("KALMORA_SOURCE_DIR") + "/help/Keys.html";
    if (qEnvironmentVariableIntValue("KALMORA_WRITE_KEYS_PAGE")) {
        // The block closes the file when it ends, which writes out buffered data before the same
        // file is opened for reading below.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(page.toUtf8());
    }
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_EQ(QString::fromUtf8(in.readAll()), page) << "help/Keys.html differs from the action table";
    int shortcuts = 0;
    // Counts the actions whose shortcut text is not empty and which are visible. The text is
    // tested through its first character, so the pointer itself must never be null; an action
    // without a shortcut holds an empty text.
    for (const ActionDef& def : w.actionTable())
        shortcuts += *def.shortcut && def.visible ? 1 : 0;
    // The heading row ends in the same characters as the others, hence the one taken off: 31
    // matches stand for 30 shortcuts. This count would notice a fault in the page maker, which the
    // comparison above misses once the page has been written afresh.
    EXPECT_EQ(page.count("</td></tr>\n") - 1, shortcuts);  // one row per shortcut below the heading row
    for (const char* key : {"<td>Del</td><td>Move to Trash", "<td>Shift+Del</td><td>Delete Selected"})
        EXPECT_TRUE(page.contains(key)) << key;
}

} // namespace
} // namespace kalmora
