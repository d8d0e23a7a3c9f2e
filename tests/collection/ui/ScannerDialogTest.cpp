/*
 * Drives the scan dialog, either by itself or through the collection commands that open it, and
 * compares its log, progress and outcome with what is left on disk. The scanning tests build a
 * collection in a temporary folder, move its pictures elsewhere, click Go and wait for the worker
 * to end. Answers to dialogs and questions are queued ahead of the action that asks for them, and
 * allAnswered then shows that none was left over. Date and time texts come from a fixed
 * environment, so log lines can be compared word for word.
 */
#include "../CollectionTestSupport.h"
#include "support/FakeMainContext.h"
#include "support/SharedThumbnails.h"
#include "support/StallMount.h"
#include "support/HeldWindow.h"
#include "collection/ui/CollectionCommands.h"
#include "collection/ui/TfrmDLGScanner.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace kalmora::test {
namespace {

// The flags choose which fields of the dialog are filled in, and log is the complete log expected
// after one Go, not just a part of it.
struct GoCase {
    const char* name;
    bool collectionGiven, collectionExists, searchGiven, outputGiven;
    QStringList log;
};

// The time and date are those of fixedEnvironment, whose dateText and timeText are handed to the
// dialog; a change there has to be repeated here.
const QString kStart = QStringLiteral("Starting Scan @ 10:16:40 on 14/12/2023");
const QString kRule = QString(59, QLatin1Char('='));

// c.Kalmora with one category, Cat, whose pictures (name and bytes) were moved from old/
// to the folder since they were added.
std::string collectionOfMovedPictures(TempFolder& tmp, const std::vector<std::pair<std::string, std::string>>& pictures,
                                      const std::string& folder)
{
    // The pictures are added while they still lie in old/, and renaming that folder afterwards
    // leaves each entry pointing at a path that no longer exists. The inner block ends the
    // CollectionFile's life before the rename.
    const std::string file = tmp.path("c.Kalmora");
    {
        CollectionFile c(file, fixedEnvironment());
        c.writeCategories({"Cat"});
        for (const auto& [name, bytes] : pictures)
            c.addToCategory("Cat", tmp.write("old/" + name, bytes), false);
    }
    std::filesystem::rename(tmp.path("old"), tmp.path(folder));
    return file;
}

// Go checks the files on a worker: click it and wait for the checks (and the scan) to end.
void go(TfrmDLGScanner& dlg)
{
    // Polling isScanning also covers a Go that ends at a failed check, and qWaitFor keeps the
    // event loop running so that the worker's results can reach the dialog.
    dlg.btnOKClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.isScanning(); }, 20000));
}

// Each row fails at a different check, and the exact log shows that the checks stop at the first
// failure: with every field empty only the missing collection file is reported.
TEST(ScannerDialog, GoWritesTheFirstFailingCheckOrTheStartLines)
{
    TempFolder tmp;
    // An empty file is enough here, since these cases get no further than asking whether it
    // exists.
    const std::string existing = tmp.write("c.Kalmora", "");
    const GoCase cases[] = {
        {"all empty", false, false, false, false, {"Unable to continue...No collection file given!"}},
        {"missing file", true, false, true, true, {"Unable to continue...Collection file doesn't exist!"}},
        {"no search dir", true, true, false, true, {"Unable to continue...No search directory given!"}},
        {"no output dir", true, true, true, false, {"Unable to continue...Please supply an output directory!"}},
        // Folders that do not exist are found out after the start lines.
        {"everything given", true, true, true, true,
         {kStart, kRule, "Unable to continue...The search directory \"/no/such/search\" doesn't exist!"}},
    };
    for (const GoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case means its log starts out empty.
        ScriptedDialogs dialogs;
        JobRunner jobs;
        const CollectionEnvironment env = fixedEnvironment();
        TfrmDLGScanner dlg(dialogs, jobs, env.dateText, env.timeText);
        TfrmDLGScanner::Values fields;
        if (c.collectionGiven)
            fields.collectionFile = QString::fromStdString(c.collectionExists ? existing : tmp.path("no.Kalmora"));
        if (c.searchGiven)
            fields.searchDir = "/no/such/search";
        if (c.outputGiven)
            fields.outputDir = "/no/such/output";
        dlg.setValues(fields);
        go(dlg);
        EXPECT_EQ(dlg.logLines(), c.log);
        // The newest line is the selected one: after the three lines of the last case the index is
        // 2.
        EXPECT_EQ(dlg.selectedLogLine(), dlg.logLines().size() - 1);
    }
}

TEST(ScannerDialog, LooksAsDescribedAndKeepsItsLog)
{
    TempFolder tmp;
    ScriptedDialogs dialogs;
    JobRunner jobs;
    const CollectionEnvironment env = fixedEnvironment();
    TfrmDLGScanner dlg(dialogs, jobs, env.dateText, env.timeText);
    EXPECT_EQ(dlg.windowTitle(), "Collection Scan for Files");
    EXPECT_EQ(dlg.goCaption(), "&Go");
    EXPECT_EQ(dlg.size(), QSize(663, 581));
    // These are the values before anything is set, so tests that need another choice, such as
    // copying, have to switch the option off themselves.
    const TfrmDLGScanner::Values fresh = dlg.values();
    EXPECT_TRUE(fresh.useFileName && fresh.move && fresh.perCategory && fresh.recurse);
    EXPECT_EQ(dlg.optionCaptions(), (QStringList{"Use filename in check", "Move files when found",
                                    "Append Category name to output path", "Recurse search directory"}));
    EXPECT_EQ(dlg.findChild<QLineEdit*>("feCollectionFile")->toolTip(), "Select the filename of the collection to use for searching");

    // The collection and the search folder both exist, so the output folder is the first thing
    // left to fail.
    dlg.setValues({QString::fromStdString(tmp.write("c.Kalmora", "")), QString::fromStdString(tmp.path()), "/o"});
    const QString noOutput = QStringLiteral("Unable to continue...The output directory \"/o\" doesn't exist!");
    go(dlg);
    go(dlg);
    // A second Go adds to the log instead of clearing it, which gives the same three lines twice.
    EXPECT_EQ(dlg.logLines(), (QStringList{kStart, kRule, noOutput, kStart, kRule, noOutput}));
    // Both runs ended at a check before any category or file was handled, so neither bar has
    // moved.
    EXPECT_EQ(dlg.categoryProgress(), 0);
    EXPECT_EQ(dlg.fileProgress(), 0);
}

TEST(ScannerDialog, OkOnTheOpenCollectionReadsItAgain)
{
    TempFolder tmp;
    const std::string file = tmp.write("c.Kalmora", crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    FakeMainContext main;
    CollectionCommands cmds(main);
    cmds.setEnvironment(fixedEnvironment());
    cmds.OpenCollection(file);
    ASSERT_TRUE(cmds.isOpen());

    // boxText is what the dialog's collection box holds when it closes with result; only OK
    // together with the path of the open collection should cause a reread.
    struct Case {
        const char* name;
        int result;
        std::string boxText;
        bool reread;
    };
    const Case cases[] = {
        {"cancel", QDialog::Rejected, file, false},
        {"another file", QDialog::Accepted, tmp.path("other.Kalmora"), false},
        {"the open collection", QDialog::Accepted, file, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This category exists in the window's copy only, which makes a reread visible. The file
        // holds just Beach, so the count is 2 while the copy is kept and 1 once the file is read
        // again. Adding the name a second time, in the second case, still leaves 2.
        cmds.addCategoryName("Unsaved");
        // The function runs when the dialog is opened by actCollectionScanExecute below, and its
        // return value becomes the dialog's result.
        main.script().answerDialog([&](QDialog& d) {
            // Casting to a reference throws if some other dialog was opened, so a wrong one can't
            // pass unnoticed.
            auto& dlg = dynamic_cast<TfrmDLGScanner&>(d);
            TfrmDLGScanner::Values fields = dlg.values();
            EXPECT_EQ(fields.collectionFile.toStdString(), file);
            fields.collectionFile = QString::fromStdString(c.boxText);
            dlg.setValues(fields);
            return c.result;
        });
        cmds.actCollectionScanExecute();
        EXPECT_EQ(cmds.categories().size(), c.reread ? 1u : 2u);
    }
    EXPECT_TRUE(main.script().allAnswered());
}

// A collection open in the window whose picture was moved and renamed: Go finds it,
// gathers it, Yes relinks, and the window reads the file again whether the dialog ends
// with OK or Cancel (the stale copy must never be written over the relinked file).
TEST(ScannerDialog, GoFindsGathersAndRelinksTheOpenCollection)
{
    // The relink happens while the dialog is still open, so the way it is closed afterwards must
    // make no difference.
    for (const int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        SCOPED_TRACE(result);
        TempFolder tmp;
        const std::string file = tmp.path("c.Kalmora");
        const std::string picture = tmp.write("pics/a.jpg", "alpha bytes");
        std::filesystem::create_directories(tmp.path("out"));
        {
            CollectionFile c(file, fixedEnvironment());
            c.writeCategories({"Beach"});
            c.addToCategory("Beach", picture, false);
        }
        FakeMainContext main;
        CollectionCommands cmds(main);
        cmds.setEnvironment(fixedEnvironment());
        QSignalSpy checked(&cmds, &CollectionCommands::entriesChecked);
        cmds.OpenCollection(file);
        ASSERT_TRUE(cmds.isOpen());
        ASSERT_TRUE(checked.count() > 0 || checked.wait(10000));  // the picture is still in place then
        cmds.StampModified();  // something pending in the window's copy
        std::filesystem::create_directories(tmp.path("search/x"));
        std::filesystem::rename(picture, tmp.path("search/x/renamed.jpg"));
        // The thumbnail is cached for the place where the scan will find the picture, so that the
        // checks at the end can tell whether it moved along.
        ASSERT_TRUE(cacheThumbnail(tmp.path("search/x/renamed.jpg")));

        main.script().answerDialog([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmDLGScanner&>(d);
            TfrmDLGScanner::Values fields = dlg.values();
            fields.searchDir = QString::fromStdString(tmp.path("search"));
            fields.outputDir = QString::fromStdString(tmp.path("out"));
            fields.useFileName = false;  // the name changed
            dlg.setValues(fields);
            // Created before the click so that a scan ending at once is still counted.
            QSignalSpy finished(&dlg, &TfrmDLGScanner::scanFinished);
            dlg.btnOKClick();
            EXPECT_TRUE(dlg.isScanning() || finished.count() == 1);
            EXPECT_TRUE(finished.count() == 1 || finished.wait(20000));
            const QStringList log = dlg.logLines();
            // The target contains Beach because perCategory is left on: the output folder, then
            // the category, then the name the picture has now, not the one in the entry.
            EXPECT_TRUE(log.contains(QString::fromStdString("Found " + picture + " at " + tmp.path("search/x/renamed.jpg") +
                                                            ", moved to " + tmp.path("out/Beach/renamed.jpg"))))
                << log.join('\n').toStdString();
            EXPECT_TRUE(log.contains("Scan finished: found 1, in place 0, copied 0, moved 1, already there 0, missing 0, "
                                     "skipped 0, failed 0"));
            EXPECT_EQ(log.last(), "1 entry now points to the gathered files");
            EXPECT_EQ(dlg.categoryProgress(), 100);
            EXPECT_EQ(dlg.fileProgress(), 100);
            EXPECT_TRUE(dlg.canGo());
            EXPECT_FALSE(dlg.canStop());

            // The file name must be queued before saveLog asks for it.
            main.script().answerSaveFile(QString::fromStdString(tmp.path("scan.txt")));
            dlg.saveLog();
            // The saved file is the log with one line feed after each line, the last included.
            EXPECT_EQ(readFile(tmp.path("scan.txt")), log.join('\n').toStdString() + "\n");
            return result;
        });
        // The relink question comes up inside the dialog function above, which doesn't run until
        // the next line, so this answer is in place in time.
        main.script().answerQuestion(true);
        cmds.actCollectionScanExecute();
        EXPECT_TRUE(main.script().allAnswered());
        // This looks at the window's own copy, which must already have the new path although it
        // had a pending change when the scan began.
        EXPECT_EQ(cmds.collection()->resolvedEntries("Beach"), std::vector<std::string>{tmp.path("out/Beach/renamed.jpg")});
        // The gathered picture took its thumbnail along.
        main.waitForFileChanges();
        EXPECT_TRUE(hasValidThumbnail(tmp.path("out/Beach/renamed.jpg")));
        EXPECT_FALSE(hasThumbnailFile(tmp.path("search/x/renamed.jpg")));
        // Closing comes before the file is read again, because a stale copy written out at that
        // point would undo the relink.
        cmds.closeCollection();
        CollectionFile reread(file, fixedEnvironment());
        EXPECT_EQ(reread.resolvedEntries("Beach"), std::vector<std::string>{tmp.path("out/Beach/renamed.jpg")});
    }
}

TEST(ScannerDialog, NoRelinkWhenTheAnswerIsNo)
{
    TempFolder tmp;
    const std::string file = collectionOfMovedPictures(tmp, {{"a.jpg", "alpha"}}, "pics");
    const std::string picture = tmp.path("pics/a.jpg");
    // The bytes are kept to show that answering no leaves the collection file untouched, not
    // merely its entries.
    const std::string before = readFile(file);
    std::filesystem::create_directories(tmp.path("out"));
    ScriptedDialogs dialogs;
    dialogs.answerQuestion(false);
    JobRunner jobs;
    const CollectionEnvironment env = fixedEnvironment();
    TfrmDLGScanner dlg(dialogs, jobs, env.dateText, env.timeText);
    dlg.setEnvironment(env);
    TfrmDLGScanner::Values fields{QString::fromStdString(file), QString::fromStdString(tmp.path("pics")),
                                  QString::fromStdString(tmp.path("out"))};
    fields.move = false;  // copy
    dlg.setValues(fields);
    QSignalSpy finished(&dlg, &TfrmDLGScanner::scanFinished);
    dlg.btnOKClick();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(20000));
    EXPECT_TRUE(dialogs.allAnswered());
    // relinked is asked about this particular file, and it has to be false although the pictures
    // were gathered.
    EXPECT_FALSE(dlg.relinked(file));
    EXPECT_EQ(readFile(file), before);
    // The copy lands in out/Cat because the category folder is on by default, and the original
    // must still be there as well.
    EXPECT_EQ(readFile(tmp.path("out/Cat/a.jpg")), "alpha");
    EXPECT_EQ(readFile(picture), "alpha");
}

// An output folder typed relative to the working folder, which is neither the collection's
// nor its parent: Yes points the relative entry at the gathered file all the same.
TEST(ScannerDialog, RelinkWithARelativeOutputFolder)
{
    TempFolder tmp;
    const std::string file = tmp.path("coll/c.Kalmora");
    std::filesystem::create_directories(tmp.path("coll"));
    {
        CollectionFile c(file, fixedEnvironment());
        c.writeCategories({"Cat"});
        // Passing true stores the entry relative to the collection's folder, as ../old/a.jpg, and
        // the rename below makes it stale.
        c.addToCategory("Cat", tmp.write("old/a.jpg", "alpha"), true);
    }
    std::filesystem::rename(tmp.path("old"), tmp.path("pics"));
    std::filesystem::create_directories(tmp.path("work/deeper"));
    std::filesystem::create_directories(tmp.path("out"));
    const auto cwd = std::filesystem::current_path();
    // From work/deeper, ../../out is the out folder of this test. Taken from coll/ the same text
    // would lead outside the temporary folder, so a path resolved against the wrong base can't
    // succeed by chance.
    std::filesystem::current_path(tmp.path("work/deeper"));
    ScriptedDialogs dialogs;
    dialogs.answerQuestion(true);
    JobRunner jobs;
    const CollectionEnvironment env = fixedEnvironment();
    TfrmDLGScanner dlg(dialogs, jobs, env.dateText, env.timeText);
    dlg.setEnvironment(env);
    TfrmDLGScanner::Values fields{QString::fromStdString(file), QStringLiteral("../../pics"), QStringLiteral("../../out")};
    fields.perCategory = false;  // straight into out/
    dlg.setValues(fields);
    QSignalSpy finished(&dlg, &TfrmDLGScanner::scanFinished);
    dlg.btnOKClick();
    // The outcome is kept in a variable so that the working folder, which belongs to the whole
    // process, is restored before an assertion can leave the test. It can't be restored earlier,
    // as the scan may still be resolving the relative paths.
    const bool done = finished.count() == 1 || finished.wait(20000);
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(done);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_TRUE(dlg.relinked(file));
    CollectionFile reread(file, fixedEnvironment());
    // The entry stays relative and is written from coll/, so the gathered file is ../out/a.jpg and
    // not the ../../out that was typed.
    EXPECT_EQ(reread.readCategory("Cat").entries, std::vector<std::string>{"../out/a.jpg"});
    EXPECT_TRUE(VerifyCollection(reread, {}).allFine());
}

// A scan whose search folder stops answering: the window runs on; Stop, or closing the
// dialog (which does not wait), ends the scan with no picture half gathered; a released
// folder lets the scan end as an unstalled one does.
TEST(ScannerDialog, ASilentSearchFolderNeverHoldsTheWindow)
{
    TempFolder tmp;
    const std::string file = collectionOfMovedPictures(tmp, {{"a.jpg", "alpha"}, {"b.jpg", "beta"}}, "far");
    StallMount mount(tmp.path("far"));
    KALMORA_NEED_MOUNT(mount);
    const CollectionEnvironment env = fixedEnvironment();
    ScriptedDialogs dialogs;
    JobRunner jobs;
    // Counts the dialogs made, giving each its own output folder: out1 for the unstalled run, then
    // out2 to out4 for the three endings. Files gathered by one run therefore can't show up as
    // already there in the next.
    int run = 0;
    const auto scanner = [&] {
        auto dlg = std::make_unique<TfrmDLGScanner>(dialogs, jobs, env.dateText, env.timeText);
        dlg->setEnvironment(env);
        const std::string out = tmp.path("out" + std::to_string(++run));
        std::filesystem::create_directories(out);
        TfrmDLGScanner::Values fields{QString::fromStdString(file), QString::fromStdString(mount.path()),
                                      QString::fromStdString(out)};
        fields.move = false;  // copy: the drive is read-only
        dlg->setValues(fields);
        return dlg;
    };
    // Answering no leaves the entries stale, so the later runs start from the same collection as
    // this one.
    dialogs.answerQuestion(false);
    auto unstalled = scanner();
    go(*unstalled);
    // The summary of an undisturbed scan is the measure for the released one further down.
    const QString finished = unstalled->logLines().last();
    ASSERT_TRUE(finished.startsWith("Scan finished: found 2, in place 0, copied 2")) << finished.toStdString();

    enum class End { Stop, Close, Release };
    for (const End end : {End::Stop, End::Close, End::Release}) {
        SCOPED_TRACE(int(end));
        auto dlg = scanner();
        // Copied out now because the dialog no longer exists in the Close case when the folder is
        // examined.
        const std::string out = dlg->values().outputDir.toStdString();
        // The starting text can't be mistaken for a relinked path or for the empty string, so a
        // handler that was never called can be told from one called with nothing relinked.
        std::string left = "(not told)";
        dlg->setLeftScanHandler([&](const std::string& relinked) { left = relinked; });
        // The hold is set before Go so that the scan is sure to get stuck when it lists the search
        // folder.
        mount.fs().hold(StallFs::Op::Readdir);
        WindowProbe probe;
        dlg->btnOKClick();
        ASSERT_TRUE(windowRunsWhileHeld(mount.fs(), StallFs::Op::Readdir, probe));
        if (end == End::Stop)
            dlg->btnStopClick();
        if (end == End::Close) {
            // The dialog is rejected and destroyed while the listing is still held, so the scan
            // outlives it; jobs is declared outside the loop and remains for the worker.
            dlg->reject();
            EXPECT_EQ(dlg->result(), QDialog::Rejected);
            dlg.reset();
        }
        // Only a released scan gets as far as the relink question. An answer queued for the other
        // endings would be left over and fail allAnswered.
        if (end == End::Release)
            dialogs.answerQuestion(false);
        mount.fs().release();
        // Waits on the runner and not on the dialog, which may be gone. It also keeps left alive
        // until the handler that refers to it can no longer be needed by a running job.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !jobs.anyRunning(); }, 20000));
        EXPECT_TRUE(dialogs.allAnswered());
        // Whatever was gathered is whole.
        for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
            if (e.is_regular_file()) {
                // Copies are matched to their sources by file name alone, which works because the
                // two names differ.
                EXPECT_EQ(readFile(e.path().string()), readFile(mount.path(e.path().filename().string())));
            }
        }
        // A scan left behind by its dialog reports through the handler, here with an empty string
        // as nothing was relinked. There is no dialog left to ask for a log, hence the continue.
        if (end == End::Close) {
            EXPECT_EQ(left, "");
            continue;
        }
        // While the dialog is still there the handler stays silent, and the outcome is read from
        // the log instead.
        EXPECT_EQ(left, "(not told)");
        const QString summary = dlg->logLines().last();
        // The stop came while the folder was still being listed, so no picture can have been
        // found. After a plain release the summary must equal the unstalled one, counts included.
        if (end == End::Stop)
            EXPECT_TRUE(summary.startsWith("Scan stopped: found 0,")) << summary.toStdString();
        else
            EXPECT_EQ(summary, finished);
    }
}

} // namespace
} // namespace kalmora::test
