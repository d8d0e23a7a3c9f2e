#include "../CollectionTestSupport.h"
#include "support/FakeMainContext.h"
#include "collection/ui/CollectionCommands.h"
#include "collection/ui/TfrmDLGScanner.h"
#include "collection/ui/TfrmDLGVerifyReport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace kalmora::test {
namespace {

// Beach {ok, gone}, Town {edited}.
class VerifyCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = tmp.path("c.Kalmora");
        CollectionFile c(file, fixedEnvironment());
        c.writeCategories({"Beach", "Town"});
        c.addToCategory("Beach", tmp.write("pics/ok.jpg", "fine"), false);
        c.addToCategory("Beach", tmp.write("pics/gone.jpg", "gone"), true);
        c.addToCategory("Town", tmp.write("pics/edited.jpg", "bytes"), false);
        std::filesystem::remove(tmp.path("pics/gone.jpg"));
        tmp.write("pics/edited.jpg", "BYTES");
        cmds.setEnvironment(fixedEnvironment());
        cmds.OpenCollection(file);
    }
    TempFolder tmp;
    std::string file;
    FakeMainContext main;
    CollectionCommands cmds{main};
};

TEST_F(VerifyCommandTest, ReportCountsPerCategoryAndSelectsTheProblemsThatExist)
{
    main.script().answerDialog([&](QDialog& d) -> int {
        auto& r = dynamic_cast<TfrmDLGVerifyReport&>(d);
        EXPECT_EQ(r.windowTitle(), "Verify Collection");
        EXPECT_EQ(r.tblCounts->rowCount(), 2);
        QStringList rows;
        for (int row = 0; row < r.tblCounts->rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < 4; ++col)
                cells << r.tblCounts->item(row, col)->text();
            rows << cells.join(' ');
        }
        EXPECT_EQ(rows, (QStringList{"Beach 1 1 0", "Town 0 0 1"}));
        EXPECT_EQ(r.lbProblems->count(), 2);
        if (r.lbProblems->count() != 2)
            return QDialog::Rejected;
        EXPECT_EQ(r.lbProblems->item(0)->text().toStdString(), "[Beach] MISSING " + tmp.path("pics/gone.jpg"));
        EXPECT_EQ(r.lbProblems->item(1)->text().toStdString(),
                  "[Town] CHANGED " + tmp.path("pics/edited.jpg") + " (CRC differs)");
        EXPECT_TRUE(r.btnFindMissing->isEnabled());
        return int(TfrmDLGVerifyReport::SelectInList);
    });
    cmds.actCollectionVerifyExecute();
    EXPECT_TRUE(main.script().allAnswered());
    EXPECT_EQ(main.statusLines.last(), "Verify Collection: 1 OK, 1 missing, 1 changed");
    ASSERT_EQ(main.fileList().count(), 1);
    EXPECT_EQ(main.fileList().fullPath(0), tmp.path("pics/edited.jpg"));
}

TEST_F(VerifyCommandTest, FindMissingOpensTheScanDialogOnTheCollection)
{
    main.script().answerDialog([](QDialog&) { return int(TfrmDLGVerifyReport::FindMissing); });
    main.script().answerDialog([&](QDialog& d) {
        auto& scanner = dynamic_cast<TfrmDLGScanner&>(d);
        EXPECT_EQ(scanner.feCollectionFile->text().toStdString(), file);
        return int(QDialog::Rejected);
    });
    cmds.actCollectionVerifyExecute();
    EXPECT_TRUE(main.script().allAnswered());
}

TEST_F(VerifyCommandTest, OpeningAPartlyMissingCategorySaysSo)
{
    cmds.selectCategory(0);
    cmds.actCatViewExecute();
    EXPECT_EQ(main.statusLines.last(),
              "1 of the 2 pictures of \"Beach\" are missing: Verify Collection finds out which.");
    cmds.selectCategory(1);
    main.statusLines.clear();
    cmds.actCatViewExecute();
    for (const QString& line : main.statusLines)
        EXPECT_FALSE(line.contains("missing")) << line.toStdString();
}

TEST(VerifyCommand, WithoutACollectionSaysWhatToDo)
{
    FakeMainContext main;
    CollectionCommands cmds(main);
    main.script().expectMessage("Open a collection first");
    cmds.actCollectionVerifyExecute();
    EXPECT_TRUE(main.script().allAnswered());
}

} // namespace
} // namespace kalmora::test
