// Moves whose tags follow them: a kill at any point loses no file and no tag, even when
// a tagging between the kill and the next run drops the entries of files it cannot find.
#include "tools/TaggedMoves.h"

#include "support/KillLoop.h"
#include "support/ScopedEnv.h"
#include "tags/TagRegistry.h"
#include "tools/FileOps.h"
#include "tools/RenameJournal.h"
#include "tools/Renamer.h"
#include "tools/ToolsTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

using namespace kalmora;
using kalmora::test::readBytes;
namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class TaggedMovesTest : public test::SourceAndTargetTest {
protected:
    void SetUp() override
    {
        SourceAndTargetTest::SetUp();
        tagFile_ = dir_.path().toStdString() + "/config/TagRegistry.cfg";
        journals_ = dir_.path().toStdString() + "/journals/";
    }
    std::string name(int i) const { return "p" + std::to_string(i) + ".jpg"; }
    // Every file tagged Holiday, the even ones Family too.
    std::string expectedTags(int i) const { return i % 2 == 0 ? "Holiday,Family" : "Holiday"; }
    void makeTaggedFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            test::writeBytes(src_ + name(i), "picture " + std::to_string(i));
            AddFileToTag(tagFile_, "Holiday", src_ + name(i));
            if (i % 2 == 0)
                AddFileToTag(tagFile_, "Family", src_ + name(i));
        }
    }
    // What the move command does, in batches of four.
    void moveAll(int count, bool acrossFileSystems) const
    {
        FileOps ops;
        if (acrossFileSystems)
            ops.setRenameFunction([](const std::string&, const std::string&) { return EXDEV; });
        TaggedMoves tagged(tagFile_, {}, journals_, 4);
        for (int i = 0; i < count; ++i) {
            if (!tagged.before(src_ + name(i), dst_ + name(i)))
                continue;
            const FileOpResult result = ops.move(src_ + name(i), dst_ + name(i));
            (void)tagged.after(result.status() == FileOpStatus::Done);
        }
        (void)tagged.finish();
    }

    std::string tagFile_, journals_;
};

class MoveKillLoopTest : public TaggedMovesTest, public ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(MoveKillLoopTest, AKilledMoveLosesNoFileAndNoTag)
{
    const bool across = GetParam();
    const int files = 10;
    makeTaggedFiles(files);
    const std::string pristine = readBytes(tagFile_);
    auto work = [this, across] { return [this, across] { moveAll(files, across); }; };
    std::string why;
    const long total = test::CountChildSystemCalls(work(), &why);
    ASSERT_GT(total, 0) << why;
    // Put back what the counting run moved.
    for (int i = 0; i < files; ++i)
        fs::rename(dst_ + name(i), src_ + name(i));
    test::writeBytes(tagFile_, pristine);

    const std::vector<long> points = test::KillPoints(total, 30);
    int killed = 0;
    for (const long k : points) {
        SCOPED_TRACE("kill at " + std::to_string(k) + " of " + std::to_string(total));
        const test::ChildEnd end = test::RunChildKilledAt(k, work(), &why);
        ASSERT_NE(end, test::ChildEnd::Failed) << why;
        killed += end == test::ChildEnd::Killed;
        // The user tags another file before anything else runs: the entries of files
        // that are gone from their listed paths are dropped.
        test::writeBytes(src_ + "other.jpg", "other");
        AddFileToTag(tagFile_, "Holiday", src_ + "other.jpg");
        AddFileToTag(tagFile_, "Family", src_ + "other.jpg");
        const MoveRecovery recovery = FinishInterruptedMoves(tagFile_, journals_);
        EXPECT_EQ(recovery.problems, std::vector<std::string>{});
        for (int i = 0; i < files; ++i) {
            const bool atSource = exists(src_ + name(i)), atTarget = exists(dst_ + name(i));
            ASSERT_TRUE(atSource || atTarget) << name(i) << " is lost";
            const std::string here = atSource ? src_ + name(i) : dst_ + name(i);
            EXPECT_EQ(readBytes(here), "picture " + std::to_string(i));
            EXPECT_EQ(TagsOfFile(tagFile_, here), expectedTags(i)) << here;
        }
        EXPECT_EQ(test::JournalsLeft(journals_), 0);
        // The next write into the target folder, minutes later, leaves no temporary file.
        test::AgeTemporaryFiles(dst_);
        (void)CopyFileTo(src_ + "other.jpg", dst_ + "other.jpg", false);
        EXPECT_EQ(test::TemporaryFilesIn(dst_), std::vector<std::string>{});
        // Back to the start for the next kill.
        for (int i = 0; i < files; ++i)
            if (exists(dst_ + name(i)) && !exists(src_ + name(i)))
                fs::rename(dst_ + name(i), src_ + name(i));
            else
                fs::remove(dst_ + name(i));
        fs::remove(dst_ + "other.jpg");
        fs::remove(src_ + "other.jpg");
        test::writeBytes(tagFile_, pristine);
    }
    // A run with threads makes a few calls more or fewer: the last points may fall after its end.
    EXPECT_GE(killed * 10, int(points.size()) * 9);
    test::ReportKillLoop(across ? "move across file systems" : "move by rename", points.size(), total, killed);
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveKillLoopTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AcrossFileSystems" : "ByRename"; });

TEST_F(TaggedMovesTest, TheNextRunPutsBackDroppedTagsButNotErasedOnesAndLeavesLiveRunsAlone)
{
    makeTaggedFiles(2);
    {
        // A run that dies after moving both files, before their tags were carried.
        TaggedMoves tagged(tagFile_, {}, journals_);
        for (int i = 0; i < 2; ++i) {
            const Outcome noted = tagged.before(src_ + name(i), dst_ + name(i));
            ASSERT_TRUE(noted) << noted.text();
            fs::rename(src_ + name(i), dst_ + name(i));
            const Outcome carried = tagged.after(true);
            ASSERT_TRUE(carried) << carried.text();
        }
    }
    // A live run's journal is not touched.
    TaggedMoves live(tagFile_, {}, journals_);
    test::writeBytes(src_ + "live.jpg", "live");
    const Outcome noted = live.before(src_ + "live.jpg", dst_ + "live.jpg");
    ASSERT_TRUE(noted) << noted.text();

    TidyTagFile(tagFile_);  // what any tagging does: the two moved files drop out
    ASSERT_EQ(TagsOfFile(tagFile_, src_ + name(0)), "");
    EraseTag(tagFile_, "Family");
    SaveTagNames(tagFile_, {"Holiday"});

    const MoveRecovery recovery = FinishInterruptedMoves(tagFile_, journals_);
    EXPECT_EQ(recovery.journals, 1u);
    EXPECT_EQ(recovery.moved, 2u);
    EXPECT_EQ(TagsOfFile(tagFile_, dst_ + name(0)), "Holiday");  // Family stays erased
    EXPECT_EQ(TagsOfFile(tagFile_, dst_ + name(1)), "Holiday");
    EXPECT_EQ(LoadTagNames(tagFile_), std::vector<std::string>{"Holiday"});
    EXPECT_EQ(test::JournalsLeft(journals_), 1);  // the live one
    EXPECT_TRUE(live.after(false));
    EXPECT_TRUE(live.finish());
    EXPECT_EQ(test::JournalsLeft(journals_), 0);
}

TEST_F(TaggedMovesTest, ARenameRunKilledAnywhereLosesNoFileAndNoTag)
{
    // The renamer works on the program's own tag file.
    const test::ScopedEnv config("XDG_CONFIG_HOME", dir_.path().toStdString() + "/config-home");
    tagFile_ = TagRegistryFile();
    const int files = 10;
    makeTaggedFiles(files);
    const std::string pristine = readBytes(tagFile_);
    auto renamed = [this](int i) { return src_ + "r_" + std::to_string(i + 1) + ".jpg"; };
    auto work = [&] {
        std::vector<std::string> paths;
        for (int i = 0; i < files; ++i)
            paths.push_back(src_ + name(i));
        Renamer renamer(paths);
        RenameJournal journal(dir_.path().toStdString() + "/LastRename.journal");
        (void)renamer.run(renamer.plan("r_%size%"), &journal, {});
    };
    // Sizes 1 to 10 name the files apart: "picture 0".."picture 9" are all 9 bytes, so
    // each file is made as long as its number.
    for (int i = 0; i < files; ++i)
        test::writeBytes(src_ + name(i), std::string(size_t(i + 1), 'x'));
    std::string why;
    const long total = test::CountChildSystemCalls(work, &why);
    ASSERT_GT(total, 0) << why;
    auto reset = [&] {
        for (int i = 0; i < files; ++i)
            if (exists(renamed(i)))
                fs::rename(renamed(i), src_ + name(i));
        fs::remove(src_ + "other.jpg");
        test::writeBytes(tagFile_, pristine);
    };
    reset();
    const std::vector<long> points = test::KillPoints(total, 30);
    int killed = 0;
    for (const long k : points) {
        SCOPED_TRACE("kill at " + std::to_string(k) + " of " + std::to_string(total));
        const test::ChildEnd end = test::RunChildKilledAt(k, work, &why);
        ASSERT_NE(end, test::ChildEnd::Failed) << why;
        killed += end == test::ChildEnd::Killed;
        test::writeBytes(src_ + "other.jpg", "other");
        AddFileToTag(tagFile_, "Holiday", src_ + "other.jpg");  // drops what it cannot find
        EXPECT_EQ(FinishInterruptedMoves(tagFile_).problems, std::vector<std::string>{});
        for (int i = 0; i < files; ++i) {
            const bool before = exists(src_ + name(i)), after = exists(renamed(i));
            ASSERT_NE(before, after) << name(i);
            const std::string here = before ? src_ + name(i) : renamed(i);
            EXPECT_EQ(readBytes(here), std::string(size_t(i + 1), 'x'));
            EXPECT_EQ(TagsOfFile(tagFile_, here), expectedTags(i)) << here;
        }
        reset();
    }
    // A run with threads makes a few calls more or fewer: the last points may fall after its end.
    EXPECT_GE(killed * 10, int(points.size()) * 9);
    test::ReportKillLoop("rename", points.size(), total, killed);
}
