/*
 * Drives the Sorvane menu commands and the export dialog through a fake main window. A test first
 * queues the answers for pickers, dialogs and messages in main.script(), then runs the command,
 * waits for its jobs and looks at the file list, the status texts, the settings or the files on
 * disk. Queued dialog answers are functions that run while the command is executing, so many
 * checks sit inside them. The last stall tests hold file operations on a mounted folder to see
 * that the window keeps running and that a stop or a release ends the job properly.
 */
#include "collection/CollectionTestSupport.h"
#include "collection/ui/CollectionCommands.h"
#include "foundation/BigIniFile.h"
#include "interchange/ui/SorvaneCommands.h"
#include "interchange/ui/TfrmDLGExportToSorvane.h"
#include "support/FakeMainContext.h"
#include "support/StallMount.h"
#include "support/HeldWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace kalmora::test {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QStringList logLines(const TfrmDLGExportToSorvane& d) { return d.logLines(); }

// Make Files checks and exports on workers: click it and wait for the end.
void makeFiles(TfrmDLGExportToSorvane& d)
{
    d.btnGoClick();
    // A timeout ends only this helper, not the calling test, whose next checks still run. When the
    // dialog refuses its fields no export is running and the wait ends at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.exporting(); }, 10000));
}

// Gives each test a fresh temporary folder, a fake main window and the two command objects wired
// together. The collection commands come first because the Sorvane commands are built on them.
class SorvaneCommandsTest : public ::testing::Test {
protected:
    // A load or an import runs as jobs: wait for its end.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !sorvane->busy(); }, 10000)); }
    void SetUp() override
    {
        // The settings path points into the temporary folder, so a test starts without settings
        // and cannot touch the user's own.
        main.state().FSettingsFile = tmp.path("config/Settings.cfg");
        std::filesystem::create_directories(tmp.path("config"));
        std::filesystem::create_directories(tmp.path("Sets"));
        collections = std::make_unique<CollectionCommands>(main);
        collections->setEnvironment(fixedEnvironment());
        sorvane = std::make_unique<SorvaneCommands>(main, *collections);
        // Both values are constant texts, so the exported files do not depend on the machine or
        // the day of the run.
        sorvane->setExportEnvironment([] {
            return SetExportEnvironment{[] { return std::string("voz"); }, [] { return std::string("14/12/2023"); }};
        });
    }
    void TearDown() override
    {
        // Reverse order of SetUp: sorvane was given a reference to collections and has to go
        // first.
        sorvane.reset();
        collections.reset();
        // Fails a test that queued an answer or an expected message which the command never asked
        // for, so each queued item is also a check.
        EXPECT_TRUE(main.script().allAnswered());
    }
    void openCollection(const std::string& path)
    {
        // The answer has to be queued first, because the picker is asked for inside
        // actFileOpenExecute.
        main.script().answerOpenFile(q(path));
        collections->actFileOpenExecute();
        ASSERT_TRUE(collections->isOpen());
    }
    std::string settings(const std::string& key)
    {
        TBigIniFile ini(main.state().FSettingsFile);
        return ini.ReadString("Export", key, "<none>");
    }

    TempFolder tmp;
    FakeMainContext main;
    std::unique_ptr<CollectionCommands> collections;
    std::unique_ptr<SorvaneCommands> sorvane;
};

TEST_F(SorvaneCommandsTest, ExportDialogHasItsControlsAndPickers)
{
    // This function runs inside actCollectionCatToSetsExecute at the end of the test. It captures
    // locals by reference, which is fine because they outlive that call.
    main.script().answerDialog([&](QDialog& dialog) {
        auto& d = dynamic_cast<TfrmDLGExportToSorvane&>(dialog);
        EXPECT_EQ(d.windowTitle(), "Export Kalmora to Sorvane");
        EXPECT_EQ(d.size(), QSize(663, 528));
        QStringList labels;
        for (const QLabel* l : d.findChildren<QLabel*>())
            labels << l->text();
        for (const char* text : {"Kalmora Filename : ", "SetLib Filename : ", "Output Filename : ", "Generate .SetLib",
                                 "Overwrite Files : ", "Log : "})
            EXPECT_TRUE(labels.contains(text)) << text;
        EXPECT_EQ(d.findChild<QCheckBox*>("chkGenerateSetLib")->text(), "Generate .SetLib");
        EXPECT_EQ(d.findChild<QCheckBox*>("chkOverwrite")->text(), "Overwrite Files?");
        EXPECT_EQ(d.findChild<QPushButton*>("btnGo")->text(), "&Make Files");
        EXPECT_EQ(d.findChild<QProgressBar*>("pbar")->maximum(), 100);
        // Defaults without settings: empty texts, both options on.
        EXPECT_TRUE(d.values().collectionFile.empty());
        EXPECT_TRUE(d.values().overwrite);
        EXPECT_TRUE(d.values().generateSetLib);

        // Pickers: titles, filters, default extensions; the folder picker shows hidden folders.
        main.script().answerOpenFile(q(tmp.path("Albums/picked")));
        d.browseKalmora();
        // The picked name had no extension; the dialog added .Kalmora to it.
        EXPECT_EQ(d.values().collectionFile, tmp.path("Albums/picked.Kalmora"));
        main.script().answerSaveFile(q(tmp.path("Sets/Lib.setLib")));
        d.browseSetLib();
        EXPECT_EQ(d.values().setLibFile, tmp.path("Sets/Lib.setLib"));
        EXPECT_EQ(main.script().pickerFilters(),
                  (QStringList{"Kalmora Collection Document (*.Kalmora)", "Sorvane Set Library (*.setLib)"}));
        // The folder picker is itself a dialog, so its answer is queued from within the outer
        // answer. Rejecting it must leave the output folder empty, as checked after the call.
        main.script().answerDialog([&](QDialog& picker) {
            auto& f = dynamic_cast<QFileDialog&>(picker);
            EXPECT_EQ(f.fileMode(), QFileDialog::Directory);
            EXPECT_TRUE(f.filter() & QDir::Hidden);
            return QDialog::Rejected;
        });
        d.browseOutput();
        EXPECT_TRUE(d.values().outputDir.empty());
        return QDialog::Rejected;
    });
    sorvane->actCollectionCatToSetsExecute();
}

TEST_F(SorvaneCommandsTest, MakeFilesChecksItsFieldsThenExports)
{
    // The test creates no /p/sea.jpg: the export completes although the picture is not there. The
    // slash in the second category shows how a name unfit for a file is handled.
    const std::string collection = tmp.write("Albums/Holiday.Kalmora",
                                             crlf({"[Categories]", "Count=2", "1=Beach", "2=Mountains/Lakes", "",
                                                   "[Cat_Beach]", "Count=1", "1=/p/sea.jpg", "", "[Cat_Mountains/Lakes]",
                                                   "Count=0", ""}));
    main.script().answerDialog([&](QDialog& dialog) {
        auto& d = dynamic_cast<TfrmDLGExportToSorvane&>(dialog);
        struct Case {
            std::string collection, output, library;
            const char* message;
        };
        // An empty name, a missing file and a folder all count as no valid collection. The output
        // folder is only complained about once the collection has passed.
        const Case refused[] = {
            {"", tmp.path("Sets"), "", "Please select a valid .Kalmora file!"},
            {tmp.path("Albums/none.Kalmora"), tmp.path("Sets"), "", "Please select a valid .Kalmora file!"},
            {tmp.path("Albums"), tmp.path("Sets"), "", "Please select a valid .Kalmora file!"},
            {collection, "", "", "Must supply an output directory!"},
        };
        for (const Case& c : refused) {
            // The order differs from Case: here the library comes second and the output folder
            // third.
            d.setValues({c.collection, c.library, c.output, true, true});
            main.script().expectMessage(c.message);
            makeFiles(d);
            // A refusal comes before the export starts, so not even "Started Export" is logged.
            EXPECT_TRUE(d.logLines().isEmpty());
        }
        EXPECT_EQ(main.script().shown().size(), 4);
        EXPECT_EQ(main.script().shown().back(), "Must supply an output directory!");

        // No library named: said once, and the export still runs.
        d.setValues({collection, "", tmp.path("Sets"), true, true});
        main.script().expectMessage("No .setLib file selected, so one will not be generated!");
        makeFiles(d);
        EXPECT_EQ(logLines(d).first(), "Started Export");
        EXPECT_EQ(logLines(d).last(), "Completed Export");
        // The selection follows the newest line, which keeps the end of the log in view.
        EXPECT_EQ(d.selectedLogLine(), d.logLines().size() - 1);
        // The slash is dropped from the category name; kept, it would mean a subfolder Mountains.
        EXPECT_TRUE(std::filesystem::exists(tmp.path("Sets/MountainsLakes.set")));

        // A second run empties the log first; the button stays usable.
        d.setValues({collection, tmp.path("Sets/Holiday.setLib"), tmp.path("Sets"), true, true});
        makeFiles(d);
        // Ten lines belong to this run alone; lines left from the first run would make it more.
        EXPECT_EQ(logLines(d).size(), 10);
        EXPECT_EQ(d.progressValue(), 0);
        EXPECT_TRUE(d.canMakeFiles());

        // A missing output folder: the message names the file and the reason.
        d.setValues({collection, tmp.path("Sets/Holiday.setLib"), tmp.path("Gone"), true, true});
        // The folder Gone is never created, so the first category, Beach, already fails to be
        // written. Only the file name is given here; the reason is looked for in the same message
        // afterwards.
        main.script().expectMessage(q(tmp.path("Gone/Beach.set")));
        makeFiles(d);
        EXPECT_TRUE(main.script().shown().back().contains("No such file or directory"));
        EXPECT_TRUE(logLines(d).last().startsWith("Stopped Export: "));
        d.setValues({collection, tmp.path("Sets/Holiday.setLib"), tmp.path("Sets"), true, true});
        return QDialog::Rejected;
    });
    sorvane->actCollectionCatToSetsExecute();
    // Cancel: the files stay, the fields are not remembered.
    EXPECT_TRUE(std::filesystem::exists(tmp.path("Sets/Holiday.setLib")));
    EXPECT_EQ(settings("Sorvane_OutputDir"), "<none>");
}

TEST_F(SorvaneCommandsTest, OkRemembersTheFiveFieldsAndTheyComeBack)
{
    const std::string collection = tmp.write("Albums/Holiday.Kalmora", crlf({"[Header]", "Title=Holiday", ""}));
    main.script().answerDialog([&](QDialog& dialog) {
        auto& d = dynamic_cast<TfrmDLGExportToSorvane&>(dialog);
        // Both options are the opposite of the defaults, so finding them off in the next dialog
        // proves they came from the settings.
        d.setValues({collection, tmp.path("Sets/H.setLib"), tmp.path("Sets"), false, false});
        return QDialog::Accepted;
    });
    sorvane->actCollectionCatToSetsExecute();
    // The whole file is compared, so the order of the keys counts as well, and switched-off
    // options are stored as 0.
    EXPECT_EQ(readFile(main.state().FSettingsFile),
              crlf({"[Export]", "Sorvane_SetLibFilename=" + tmp.path("Sets/H.setLib"),
                    "Sorvane_OutputDir=" + tmp.path("Sets"), "Sorvane_Overwrite=0", "Sorvane_GenerateSetLib=0",
                    "Sorvane_LastCollectFile=" + collection, ""}));

    // Next time the fields come from the settings; an open collection wins over the last one.
    const std::string other = tmp.write("Albums/Other.Kalmora", crlf({"[Header]", "Title=Other", ""}));
    openCollection(other);
    main.script().answerDialog([&](QDialog& dialog) {
        auto& d = dynamic_cast<TfrmDLGExportToSorvane&>(dialog);
        EXPECT_EQ(d.values().collectionFile, other);
        EXPECT_EQ(d.values().setLibFile, tmp.path("Sets/H.setLib"));
        EXPECT_EQ(d.values().outputDir, tmp.path("Sets"));
        EXPECT_FALSE(d.values().overwrite);
        EXPECT_FALSE(d.values().generateSetLib);
        return QDialog::Rejected;
    });
    sorvane->actCollectionCatToSetsExecute();
    collections->closeCollection();
    // With no collection open the remembered file is used again. It is still Holiday, because the
    // dialog that showed Other was cancelled and stored nothing.
    main.script().answerDialog([&](QDialog& dialog) {
        EXPECT_EQ(dynamic_cast<TfrmDLGExportToSorvane&>(dialog).values().collectionFile, collection);
        return QDialog::Rejected;
    });
    sorvane->actCollectionCatToSetsExecute();
}

TEST_F(SorvaneCommandsTest, SetsAndBrowseAddFilesBecomeTheWorkingList)
{
    const std::string a = tmp.write("p/a.jpg"), b = tmp.write("p/B.PNG");
    // Of the four entries, 1 is a padded path that exists, 2 names a missing file, 3 has no bar
    // and so gives no path, and 4 is good. Two rows remain: a and b.
    const std::string set = tmp.write("Sets/Beach.set", crlf({"[Header]", "Title=Beach", "", "[Files]", "Count=4",
                                                              "1=  " + a + " |Fit||", "2=" + tmp.path("p/gone.jpg") + "|Fit||",
                                                              "3=" + b, "4=" + b + "|Fit||", ""}));
    // Everything the load should replace starts with a different value: a selected row, index 5
    // and the thumbnail page. FLastBrowsedPath is set to show that it is left alone.
    main.setFiles({a});
    main.selectRow(0, true);
    main.state().FCurrentIndex = 5;
    main.state().FLastBrowsedPath = "/keep/";
    main.showViewPage(ViewPage::Thumbs);
    main.script().answerOpenFile(q(set));
    sorvane->actToolsLoadSetFileExecute();
    settle();
    EXPECT_EQ(main.script().pickerFilters().last(), "Sorvane Set Files (*.set)");
    ASSERT_EQ(main.fileList().count(), 2);
    EXPECT_EQ(main.fileList().row(0).fullPath(), a);
    EXPECT_EQ(main.fileList().row(1).fullPath(), b);
    EXPECT_EQ(main.fileList().row(1).type, "Portable Network Graphics Image");
    EXPECT_EQ(main.fileList().row(0).icon, 4);
    EXPECT_EQ(main.fileList().row(0).tags, "");
    EXPECT_EQ(main.viewPage(), ViewPage::List);
    EXPECT_EQ(main.state().FCurrentIndex, 0);
    EXPECT_TRUE(main.selectedRows().empty());
    EXPECT_EQ(main.state().FLastBrowsedPath, "/keep/");
    // The maximum is the last index of the four entries, not their number, and it counts the
    // skipped ones too.
    EXPECT_EQ(main.progressMax, 3);
    EXPECT_EQ(main.progressValue, 3);
    EXPECT_TRUE(main.progressVisible);
    // One status text per entry, counted from 0, whether or not the entry ends up as a row. The
    // spelling is compared exactly, so changing the text in the program breaks this check.
    EXPECT_EQ(main.statusLines.mid(0, 4),
              (QStringList{"Collateing files from set file.... 0", "Collateing files from set file.... 1",
                           "Collateing files from set file.... 2", "Collateing files from set file.... 3"}));
    EXPECT_EQ(main.statusLines.last(), "Set Load Sucessful of Beach.set");

    // The same kind of lines in a BrowseAdd file are used whole: only the bare path is a file.
    const std::string browse = tmp.write("Sets/Extra.svBrowseAdd",
                                         crlf({"[Images]", "Count=3", "1=" + a + "|Fit||", "2=" + b, "3= " + a, ""}));
    // Drops the texts of the first load, so the last line checked below can only come from this
    // one.
    main.statusLines.clear();
    main.script().answerOpenFile(q(browse));
    sorvane->actToolsLoadsvBrowseAddExecute();
    settle();
    EXPECT_EQ(main.script().pickerFilters().last(), "Sorvane Extra's Browse Add Files (*.svBrowseAdd)");
    ASSERT_EQ(main.fileList().count(), 1);
    EXPECT_EQ(main.fileList().row(0).fullPath(), b);
    EXPECT_EQ(main.statusLines.last(), "Set Load Sucessful of Extra.svBrowseAdd");

    // An empty list still ends with index 0; Cancel changes nothing.
    main.script().answerOpenFile(q(tmp.write("Sets/junk.set", "\x01\x02 not a set")));
    sorvane->actToolsLoadSetFileExecute();
    settle();
    EXPECT_EQ(main.fileList().count(), 0);
    EXPECT_EQ(main.state().FCurrentIndex, 0);
    main.setFiles({a});
    // An empty answer stands for a cancelled picker. No job starts then, settle returns at once
    // and the single row set just before stays.
    main.script().answerOpenFile({});
    sorvane->actToolsLoadSetFileExecute();
    settle();
    EXPECT_EQ(main.fileList().count(), 1);
}

TEST_F(SorvaneCommandsTest, ImportFillsCategoriesAndSumsUp)
{
    const std::string a = tmp.write("p/a.jpg", "aaa"), b = tmp.write("p/b.jpg", "bb"), c = tmp.write("p/c.jpg", "c");
    const std::string collection = tmp.write("Albums/Holiday.Kalmora", crlf({"[Header]", "Title=Holiday", ""}));
    openCollection(collection);
    // First set: a and b are added to Beach, gone.jpg is missing. Second set: its title "beach"
    // means the same category, b is already there and c is added. The untitled set adds a to
    // "Summer 2020". Together that is 4 added, 1 missing and 1 present.
    const std::string first = tmp.write("Sets/one.set", crlf({"[Header]", "Title=Beach", "", "[Files]", "Count=3",
                                                              "1=" + a + "|Fit||", "2=" + tmp.path("p/gone.jpg") + "|Fit||",
                                                              "3=" + b + "|Fit||", ""}));
    const std::string second = tmp.write("Sets/two.set", crlf({"[Header]", "Title=beach", "", "[Files]", "Count=2",
                                                               "1=" + b + "|Fit||", "2= " + c + " |Fit||", ""}));
    const std::string untitled = tmp.write("Sets/Summer 2020.set", crlf({"[Files]", "Count=1", "1=" + a + "|Fit||", ""}));
    // vanished.set does not exist. It adds nothing to the summary and does not keep the set after
    // it from being imported.
    main.script().answerOpenFiles({q(first), q(second), q(tmp.path("Sets/vanished.set")), q(untitled)});
    main.script().expectMessage("4 pictures added; skipped 1 picture missing and 1 picture already in their category.");
    sorvane->actCollectionSetToCatExecute();
    settle();

    EXPECT_EQ(main.script().pickerFilters().last(), "Sorvane Set Files (*.set)");
    EXPECT_EQ(collections->categories(), (std::vector<std::string>{"Beach", "Summer 2020"}));
    EXPECT_EQ(collections->collection()->resolvedEntries("Beach"), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(collections->collection()->resolvedEntries("Summer 2020"), std::vector<std::string>{a});
    // The numbers fit the zero-based index and last index of the three entries in one.set, so the
    // second entry shows as 1 of 2.
    EXPECT_TRUE(main.statusLines.contains(QStringLiteral("Processing (one.set) File [1 of 2]")));
    EXPECT_TRUE(main.statusLines.contains(QStringLiteral("Processing File...two.set")));
    // One less than the four picked names; the position is back at 0 once the import has ended.
    EXPECT_EQ(main.progressMax, 3);
    EXPECT_EQ(main.progressValue, 0);
    // Saved: the category list reached the file.
    TBigIniFile saved(collection);
    std::vector<std::string> names;
    saved.ReadList("Categories", names, "");
    EXPECT_EQ(names, (std::vector<std::string>{"Beach", "Summer 2020"}));
}

// Make Files with the collection on a drive that stops answering: the window runs on;
// closing the dialog (which does not wait) or Stop leaves no set half written; a released
// drive lets the export end as an unstalled one does.
TEST_F(SorvaneCommandsTest, ExportFromASilentDrive)
{
    // Written into the plain folder before it is mounted; from then on the test reaches the file
    // through mount.path.
    tmp.write("far/Holiday.Kalmora", crlf({"[Categories]", "Count=2", "1=Beach", "2=Hills", "", "[Cat_Beach]",
                                           "Count=1", "1=/p/sea.jpg", "", "[Cat_Hills]", "Count=0", ""}));
    StallMount mount(tmp.path("far"));
    KALMORA_NEED_MOUNT(mount);
    int run = 0;
    const auto exporter = [&] {
        // The dialog is built directly and not through the command, so the test itself keeps
        // control between the click and the end of the export.
        auto d = std::make_unique<TfrmDLGExportToSorvane>(main.script(), main.jobs());
        // run goes up with each dialog, so each export has its own output folder: Sets1 for the
        // unstalled run, then Sets2, Sets3 and Sets4 for Close, Stop and Release.
        const std::string out = tmp.path("Sets" + std::to_string(++run));
        std::filesystem::create_directories(out);
        // A library named but not made: no question about it.
        d->setValues({mount.path("Holiday.Kalmora"), out + "/H.setLib", out, true, false});
        return d;
    };
    const auto files = [&](int n) {
        // A map sorts by file name, which makes two folders comparable although directory
        // iteration has no fixed order.
        std::map<std::string, std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path("Sets" + std::to_string(n))))
            found[e.path().filename().string()] = readFile(e.path().string());
        return found;
    };
    // The reference run goes through the same mount with nothing held. Its log and its two files,
    // one per category, are what the released run must match.
    auto unstalled = exporter();
    makeFiles(*unstalled);
    const QStringList unstalledLog = logLines(*unstalled);
    ASSERT_EQ(unstalledLog.last(), "Completed Export");
    ASSERT_EQ(files(1).size(), 2u);

    enum class End { Close, Stop, Release };
    for (const End end : {End::Close, End::Stop, End::Release}) {
        SCOPED_TRACE(int(end));
        auto d = exporter();
        // The hold must be in place before the click, or the read could be over before it takes
        // effect.
        mount.fs().hold(StallFs::Op::Read);
        WindowProbe probe;
        // Not makeFiles, which waits for the end of the export: that cannot come while the read is
        // held, and the wait would time out.
        d->btnGoClick();
        ASSERT_TRUE(windowRunsWhileHeld(mount.fs(), StallFs::Op::Read, probe));
        if (end == End::Close) {
            // The read is still held here, so exporting() turning false shows that closing does
            // not wait for the worker. The dialog is then destroyed while its job may still be
            // running.
            d->reject();
            EXPECT_FALSE(d->exporting());
            d.reset();
        }
        if (end == End::Stop) {
            main.script().expectMessage("The export stopped: stopped by the user");
            main.jobs().stopAll();
        }
        // A held read cannot return, so the release has to come before the wait for the jobs to
        // end.
        mount.fs().release();
        // Asks the job list and not the dialog, because d is already null after Close.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main.jobs().anyRunning(); }, 10000));
        EXPECT_TRUE(main.script().allAnswered());
        if (end != End::Release) {
            EXPECT_TRUE(files(run).empty());
            continue;
        }
        // The log lines contain the output folder, so this run's Sets4 is rewritten to Sets1
        // before comparing. The number depends on Release being the fourth run; a case added
        // before it would change it.
        EXPECT_EQ(logLines(*d).replaceInStrings(q(tmp.path("Sets4")), q(tmp.path("Sets1"))), unstalledLog);
        EXPECT_EQ(files(run), files(1));
    }
}

// A set loaded as the list and imported, its pictures on a drive that stops answering: the
// window runs on, Stop ends the job with the pictures before it taken, and a released
// drive lets the job end as an unstalled one does.
TEST_F(SorvaneCommandsTest, SetOfPicturesOnASilentDrive)
{
    for (int i = 0; i < 3; ++i)
        tmp.write("far/p" + std::to_string(i) + ".jpg", std::string(size_t(i) + 1, 'x'));
    StallMount mount(tmp.path("far"));
    KALMORA_NEED_MOUNT(mount);
    std::vector<std::string> pics;
    std::string text = crlf({"[Header]", "Title=Far", "", "[Files]", "Count=3"});
    // The entries name the pictures by their path on the mount, while the set file itself lies
    // outside it. Only the checks on the pictures are held up, not the reading of the set.
    for (int i = 0; i < 3; ++i) {
        pics.push_back(mount.path("p" + std::to_string(i) + ".jpg"));
        text += std::to_string(i + 1) + "=" + pics.back() + "|Fit||\r\n";
    }
    const std::string set = tmp.write("Sets/far.set", text + "\r\n");
    openCollection(tmp.write("Albums/Holiday.Kalmora", crlf({"[Header]", "Title=Holiday", ""})));

    struct Case {
        const char* name;
        bool import, stop;
    };
    // Both import cases fill the same category Far, and what the stopped one took stays there. The
    // released import then brings it up to all three pictures; the load cases replace the list
    // instead.
    const Case cases[] = {
        {"load, stopped", false, true},
        {"load, released", false, false},
        {"import, stopped", true, true},
        {"import, released", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mount.fs().hold(StallFs::Op::Stat);
        WindowProbe probe;
        if (c.import) {
            main.script().answerOpenFiles({q(set)});
            // The summary appears in the stopped case too, so only the word common to both is
            // expected.
            main.script().expectMessage("added");
            sorvane->actCollectionSetToCatExecute();
        } else {
            main.script().answerOpenFile(q(set));
            sorvane->actToolsLoadSetFileExecute();
        }
        ASSERT_TRUE(windowRunsWhileHeld(mount.fs(), StallFs::Op::Stat, probe));
        EXPECT_TRUE(sorvane->busy());
        // Stop is asked for while the check is still held, so it is already pending when the
        // release lets the job go on.
        if (c.stop)
            main.jobs().stopAll();
        mount.fs().release();
        settle();
        EXPECT_TRUE(main.script().allAnswered());
        std::vector<std::string> got;
        if (c.import) {
            got = collections->collection()->resolvedEntries("Far");
        } else {
            for (int i = 0; i < main.fileList().count(); ++i)
                got.push_back(main.fileList().fullPath(i));
        }
        if (c.stop) {
            // How far a stopped job gets depends on timing, so only a shorter list in the original
            // order is required. An empty list passes too.
            EXPECT_LT(got.size(), pics.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), pics.begin()));
        } else {
            EXPECT_EQ(got, pics);
        }
    }
}

TEST_F(SorvaneCommandsTest, ImportWithoutACollectionAsksForOneFirst)
{
    // All three queued answers must be used or TearDown fails. So the message and both pickers
    // come up, and with both pickers cancelled the command ends with no collection open.
    main.script().expectMessage("Please load a .Kalmora file first!");
    main.script().answerSaveFile({});  // the New command's picker, cancelled
    main.script().answerOpenFiles({});
    sorvane->actCollectionSetToCatExecute();
    settle();
    EXPECT_FALSE(collections->isOpen());
}

} // namespace
} // namespace kalmora::test
