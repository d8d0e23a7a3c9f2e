/*
 * Tests the search for pictures that look alike, from the strictness dialog through the job to the
 * dialog that picks what to keep. The pictures not kept end up as the selection. Answers are
 * queued in the order the command asks for them: strictness, then the message about unreadable
 * files if there are any, then the groups. The search runs as a job, so the outcome is checked
 * after settle.
 */
#include "tools/ui/SimilarCommands.h"
#include "tools/ui/TfrmDLGSimilar.h"

#include "support/FakeMainContext.h"
#include "support/SimilarCorpus.h"
#include "workspace/JobRunner.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kalmora;
using namespace kalmora::test;

namespace fs = std::filesystem;

namespace {

// a.jpg and its half-size copy b.png; c.jpg and its byte copy d.jpg; bad.jpg is no picture.
class SimilarCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Silences the image library's warnings, which bad.jpg would otherwise set off.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
        main_.state().FSettingsFile = path("Settings.cfg");
        // A cache inside the temporary folder means that each test begins without results from
        // earlier runs.
        commands_.setCacheFile(path("cache/similar.cache"));
        const QImage photo = madeUpPhoto(240, 180, 31);
        ASSERT_TRUE(photo.save(q("a.jpg"), "JPEG", 90));
        // Half the size and another format, so a.jpg and b.png share no bytes and can be matched
        // only by how they look.
        ASSERT_TRUE(photo.scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(q("b.png")));
        ASSERT_TRUE(madeUpPhoto(200, 150, 32).save(q("c.jpg"), "JPEG", 90));
        fs::copy_file(path("c.jpg"), path("d.jpg"));
        std::ofstream(path("bad.jpg")) << "no picture";
    }
    void TearDown() override { EXPECT_TRUE(main_.script().allAnswered()); }
    std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    QString q(const std::string& name) const { return QString::fromStdString(path(name)); }
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !commands_.running(); }, 60000)); }
    std::string settingsText()
    {
        std::ifstream in(main_.state().FSettingsFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QTemporaryDir dir_;
    FakeMainContext main_;
    SimilarCommands commands_{main_};
};

} // namespace

TEST_F(SimilarCommandsTest, TheOnesNotKeptBecomeTheSelectionAndUnreadablePicturesAreNamed)
{
    main_.setFiles({path("a.jpg"), path("b.png"), path("c.jpg"), path("bad.jpg"), path("d.jpg")});
    main_.script().answerValues<TfrmDLGSimilarStrictness>([](TfrmDLGSimilarStrictness::Values shown) {
        EXPECT_EQ(shown.strictness, 1);   // very similar when nothing is kept yet
        shown.strictness = 2;
        return shown;
    });
    // The reason after the colon is left open, as the expected text covers only the beginning of
    // the message.
    main_.script().expectMessage("These pictures could not be read and were left out:\n" + q("bad.jpg") + ": ");
    main_.script().answerValues<TfrmDLGSimilar>([](TfrmDLGSimilar::Values shown) {
        // Each group keeps its largest picture unless told otherwise.
        EXPECT_EQ(shown.kept, (std::vector<std::vector<bool>>{{true, false}, {true, false}}));
        shown.kept[0][0] = false;   // a.jpg, the larger, goes
        shown.kept[0][1] = true;    // b.png stays; of c.jpg and d.jpg the first stays
        return shown;
    });
    commands_.actToolsSelectSimilarExecute();
    settle();
    // Not kept are a.jpg in the first group and d.jpg in the second, which sit in rows 0 and 4.
    EXPECT_EQ(main_.selectedRows(), (std::vector<int>{0, 4}));
    EXPECT_EQ(main_.statusText(), "2 similar pictures selected in 2 groups.");
    EXPECT_NE(settingsText().find("Similar_Strictness=2"), std::string::npos) << settingsText();
}

TEST_F(SimilarCommandsTest, SelectedRowsAloneAreSearchedAndStrictnessIsRemembered)
{
    // Written before the command runs, so the dialog must open with 0 and not with its default of
    // 1.
    std::ofstream(main_.state().FSettingsFile) << "[Settings]\r\nSimilar_Strictness=0\r\n";
    main_.setFiles({path("a.jpg"), path("c.jpg"), path("b.png"), path("d.jpg")});
    // Selecting c.jpg and d.jpg limits the search to them. The similar pair a.jpg and b.png is in
    // the list too but must not form a group.
    main_.setRowSelected(1, true);
    main_.setRowSelected(3, true);
    main_.script().answerValues<TfrmDLGSimilarStrictness>([](TfrmDLGSimilarStrictness::Values shown) {
        EXPECT_EQ(shown.strictness, 0);
        return shown;
    });
    main_.script().answerValues<TfrmDLGSimilar>([](TfrmDLGSimilar::Values shown) {
        EXPECT_EQ(shown.kept, (std::vector<std::vector<bool>>{{true, false}}));
        return shown;
    });
    commands_.actToolsSelectSimilarExecute();
    settle();
    EXPECT_EQ(main_.selectedRows(), std::vector<int>{3});
}

TEST_F(SimilarCommandsTest, StopEndsTheSearchWithoutAskingAnything)
{
    std::vector<std::string> many;
    // Many files keep the job busy long enough for the stop to reach it while it is running.
    for (int i = 0; i < 300; ++i) {
        many.push_back(path("m" + std::to_string(i) + ".png"));
        fs::copy_file(path("b.png"), many.back());
    }
    main_.setFiles(many);
    // Only the strictness dialog gets an answer, because a stopped search must not go on to show
    // groups.
    main_.script().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    commands_.actToolsSelectSimilarExecute();
    ASSERT_TRUE(commands_.running());
    main_.jobs().stopAll();
    settle();
    EXPECT_EQ(main_.statusText(), "Select Similar stopped.");
    EXPECT_TRUE(main_.selectedRows().empty());
}

TEST_F(SimilarCommandsTest, CancelledStrictnessStartsNothing)
{
    main_.setFiles({path("a.jpg"), path("b.png")});
    main_.script().answerDialog([](QDialog&) { return int(QDialog::Rejected); });
    commands_.actToolsSelectSimilarExecute();
    // Checked without waiting, since after a cancelled dialog no job may have been started. The
    // strictness is not saved either.
    EXPECT_FALSE(commands_.running());
    EXPECT_EQ(settingsText(), "");
}
