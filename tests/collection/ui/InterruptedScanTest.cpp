// Opening a collection whose scan was cut short after moving pictures: the window says so
// and offers to point the entries at them.
#include "../CollectionTestSupport.h"
#include "collection/ScanJournal.h"
#include "collection/ui/CollectionCommands.h"
#include "foundation/Journal.h"
#include "foundation/Paths.h"
#include "support/FakeMainContext.h"
#include "support/KillLoop.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <filesystem>

namespace kalmora::test {
namespace {

namespace fs = std::filesystem;

TEST(InterruptedScan, OpeningTheCollectionOffersToFinishItOnce)
{
    // Yes and no share the same setup and differ only in the entry expected at the end, so each
    // run builds its own folder, collection and journal.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        TempFolder tmp;
        const std::string file = tmp.path("c.Kalmora");
        {
            CollectionFile c(file, fixedEnvironment());
            c.writeCategories({"Trip"});
            c.addToCategory("Trip", tmp.write("pics/a.jpg", "a"), true);
            c.addToCategory("Trip", tmp.write("pics/b.jpg", "b"), true);
        }
        fs::create_directories(tmp.path("out"));
        ScanEntryResult moved;
        moved.category = "Trip";
        moved.entry = "pics/a.jpg";
        moved.foundAt = tmp.path("pics/a.jpg");
        {
            ScanJournal journal;
            // Both journal calls report success as an empty text.
            ASSERT_EQ(journal.begin(file, tmp.path("out"), RelinkIntent::Ask).text(), "");
            // The move is noted before the rename, so the journal already names the target by the
            // time the picture changes place.
            ASSERT_EQ(journal.noteMove(moved, tmp.path("out/a.jpg")).text(), "");
            fs::rename(moved.foundAt, tmp.path("out/a.jpg"));
        }  // the scan dies before it asks

        FakeMainContext main;
        CollectionCommands cmds(main);
        cmds.setEnvironment(fixedEnvironment());
        main.script().answerQuestion(yes);
        // The spy must exist before OpenCollection, because the check may already end during that
        // call; the wait below runs only when nothing has been counted yet.
        QSignalSpy checked(&cmds, &CollectionCommands::entriesChecked);
        cmds.OpenCollection(file);
        ASSERT_TRUE(checked.count() > 0 || checked.wait(10000));
        EXPECT_TRUE(main.script().allAnswered());
        ASSERT_FALSE(main.script().shown().isEmpty());
        EXPECT_TRUE(main.script().shown().first().startsWith(
            QString::fromStdString("An earlier scan of this collection was cut short after moving 1 picture into " +
                                   AbsolutePath(tmp.path("out")))))
            << main.script().shown().first().toStdString();
        CollectionFile c(file, fixedEnvironment());
        // Entries are stored relative to the folder of c.Kalmora, so yes turns pics/a.jpg into
        // out/a.jpg. With no it keeps the old path although the picture is gone from there, and
        // pics/b.jpg, which was never noted as moved, stays the same in both runs.
        EXPECT_EQ(c.readCategory("Trip").entries, (std::vector<std::string>{yes ? "out/a.jpg" : "pics/a.jpg", "pics/b.jpg"}));
        // Asked once: the answer, either way, ends the journal.
        EXPECT_TRUE(FindInterruptedScans(file).empty());
    }
}

} // namespace
} // namespace kalmora::test
