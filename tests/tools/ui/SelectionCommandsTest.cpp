/*
 * Checks the commands that change which rows are selected: all, none and invert, by picture size,
 * duplicates, and turning the selection into a new list. The simple ones finish within the call.
 * Those that read pictures run as a job, so a test queues its dialog and question answers, starts
 * the command and then calls settle before looking at rows or status lines. The fake window
 * records what the commands did to it, and the last part tests the size dialog alone.
 */
#include "tools/ui/SelectionCommands.h"
#include "tools/ui/TfrmDLGSelectBy.h"

#include "foundation/BigIniFile.h"
#include "support/FakeMainContext.h"
#include "support/StallMount.h"
#include "support/WindowProbe.h"

#include <QComboBox>
#include <QImage>
#include <QSpinBox>
#include "tools/ToolsTestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

using namespace kalmora;
using namespace kalmora::test;
namespace fs = std::filesystem;

namespace {

class SelectionCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { main_.state().FSettingsFile = path("Settings.cfg"); }
    // Runs after each test of this fixture, so an answer queued for a dialog or question that
    // never came fails the test.
    void TearDown() override { EXPECT_TRUE(main_.script().allAnswered()); }

    std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    std::string picture(const std::string& name, int width, int height, QColor color = Qt::green)
    {
        // A failed save is recorded here, but the path is returned all the same and the test goes
        // on.
        EXPECT_TRUE(savePicture(path(name), width, height, color));
        return path(name);
    }
    std::string junk(const std::string& name)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the path is handed out.
        std::ofstream(path(name)) << "no picture";
        return path(name);
    }
    // The pictures are read as a job: wait for it, questions and all.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !commands_.running(); }, 10000)); }
    std::string settingsText()
    {
        // A settings file that does not exist reads as empty text, so before and after can be
        // compared either way.
        std::ifstream in(main_.state().FSettingsFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir dir_;
    FakeMainContext main_;
    SelectionCommands commands_{main_};
};

} // namespace

TEST_F(SelectionCommandsTest, SelectAllNoneAndInvert)
{
    // These paths need not exist, as the three commands work on row numbers and read no file.
    main_.setFiles({"/a/1.jpg", "/a/2.jpg", "/a/3.jpg"});
    main_.selectRow(1, true);
    main_.showViewPage(ViewPage::Gallery);
    commands_.actEditSelectInvertExecute();
    EXPECT_EQ(main_.selectedRows(), (std::vector<int>{0, 2}));
    commands_.actEditSelectAllExecute();
    EXPECT_EQ(main_.selectedRows(), (std::vector<int>{0, 1, 2}));
    commands_.actEditSelectNoneExecute();
    EXPECT_TRUE(main_.selectedRows().empty());
    // These commands leave the page alone, whereas selecting by size switches to the list page.
    EXPECT_EQ(main_.viewPage(), ViewPage::Gallery);
}

TEST_F(SelectionCommandsTest, SelectByWidthGreaterAndHeightLessThan)
{
    // Only wide.jpg passes both tests. tall.png fails because 600 is not less than 600, small.png
    // because 640 is not above 800, and missing.jpg has no size to compare.
    main_.setFiles({picture("wide.jpg", 1024, 500), picture("tall.png", 1024, 600), path("missing.jpg"),
                    picture("small.png", 640, 480)});
    main_.selectRow(2, true);
    main_.showViewPage(ViewPage::Thumbs);
    main_.script().answerValues<TfrmDLGSelectBy>([](SelectBySizeCriteria) {
        return SelectBySizeCriteria{800, SelectBySizeCriteria::GreaterThan, 600, SelectBySizeCriteria::LessThan,
                                    SelectBySizeCriteria::And};
    });
    main_.script().answerQuestion(false);
    commands_.actEditSelectByExecute();
    settle();

    EXPECT_EQ(main_.selectedRows(), std::vector<int>{0});  // the missing row lost its selection too
    EXPECT_EQ(main_.viewPage(), ViewPage::List);
    EXPECT_EQ(main_.script().dialogTitles().last(), "Select by Size");
    EXPECT_EQ(main_.script().shown().last(), "Would you like to make a list out of the selected files?");
    EXPECT_EQ(main_.statusLines.first(), "Filtering results based on settings....");
    EXPECT_EQ(main_.statusLines.last(), "Finished. (1) Results are selected");
    EXPECT_TRUE(main_.browserEnabled);

    TBigIniFile ini(main_.state().FSettingsFile);
    // The choices are stored as numbers: 1 for greater than, 2 for less than and 0 for And.
    // Changing those values would alter the meaning of settings already saved.
    EXPECT_EQ(ini.ReadInteger("Settings", "SelectBy_Width", -1), 800);
    EXPECT_EQ(ini.ReadInteger("Settings", "SelectBy_WidthType", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Settings", "SelectBy_Height", -1), 600);
    EXPECT_EQ(ini.ReadInteger("Settings", "SelectBy_HeightType", -1), 2);
    EXPECT_EQ(ini.ReadInteger("Settings", "SelectBy_AndOr", -1), 0);
}

TEST_F(SelectionCommandsTest, SelectByDefaultsPickTheFilesThatCannotBeRead)
{
    // The defaults ask for width 0 or height 0. A file that exists but holds no picture counts as
    // 0 by 0 and matches, the 10 by 10 picture does not, and the missing file is not selected at
    // all.
    main_.setFiles({picture("a.png", 10, 10), junk("junk.jpg"), path("missing.jpg"), junk("empty.png")});
    main_.script().answerValues<TfrmDLGSelectBy>([](SelectBySizeCriteria shown) {
        EXPECT_EQ(shown.width, 0);
        EXPECT_EQ(shown.widthType, SelectBySizeCriteria::EqualTo);
        EXPECT_EQ(shown.heightType, SelectBySizeCriteria::EqualTo);
        EXPECT_EQ(shown.andOr, SelectBySizeCriteria::Or);
        EXPECT_EQ(shown.height, 0);
        return shown;
    });
    main_.script().answerQuestion(true);
    commands_.actEditSelectByExecute();
    settle();
    // Made into a list: the selected rows in reverse order.
    ASSERT_EQ(main_.fileList().count(), 2);
    // Rows 1 and 3 were selected, and the list is built from the last one backwards, so empty.png
    // comes first.
    EXPECT_EQ(main_.fileList().fullPath(0), path("empty.png"));
    EXPECT_EQ(main_.fileList().fullPath(1), path("junk.jpg"));
}

TEST_F(SelectionCommandsTest, CancelWritesNoKeyButStillOffersAList)
{
    {
        // The inner block ends the ini object before the file is read as raw text below.
        TBigIniFile ini(main_.state().FSettingsFile);
        ini.WriteInteger("Settings", "SelectBy_Width", 321);
        ini.WriteInteger("Settings", "SelectBy_AndOr", 0);
    }
    const std::string before = settingsText();
    main_.setFiles({picture("a.png", 10, 10), picture("b.png", 20, 10)});
    main_.selectRow(1, true);
    main_.script().answerValues<TfrmDLGSelectBy>(
        [](SelectBySizeCriteria shown) {
            EXPECT_EQ(shown.width, 321);
            EXPECT_EQ(shown.andOr, SelectBySizeCriteria::And);
            // The changed width is returned together with a rejected dialog, so it would show up
            // in the settings if Cancel still saved.
            shown.width = 5;
            return shown;
        },
        QDialog::Rejected);
    // Row 1 is still selected after Cancel, and that alone is enough for the list question to
    // appear.
    main_.script().answerQuestion(false);
    commands_.actEditSelectByExecute();
    settle();
    EXPECT_EQ(settingsText(), before);
    EXPECT_EQ(main_.selectedRows(), std::vector<int>{1});
    // No status line means the filter never ran, which is also why the selection is unchanged.
    EXPECT_TRUE(main_.statusLines.isEmpty());

    // Nothing selected: no question.
    main_.ClearSelection();
    // No answer is queued for a question this time, since with nothing selected none may be asked.
    main_.script().answerDialog([](QDialog&) { return int(QDialog::Rejected); });
    commands_.actEditSelectByExecute();
    settle();
}

TEST_F(SelectionCommandsTest, SelectDuplicatesSelectsEveryCopyAndCountsThemLessOne)
{
    const std::string a = picture("one/a.png", 30, 20);
    // copy_file does not create folders, so this one has to be made first, while saving a picture
    // makes its own.
    fs::create_directories(path("two"));
    fs::copy_file(a, path("two/a.png"));
    // Same dimensions but another colour, so equal size alone must not count as a duplicate.
    const std::string other = picture("one/b.png", 30, 20, Qt::black);
    // The file a is listed twice, at rows 1 and 3, with its copy at row 2. All three are selected,
    // but the message counts them less one: 3 - 1 = 2.
    main_.setFiles({other, a, path("two/a.png"), a});
    main_.selectRow(0, true);
    main_.showViewPage(ViewPage::Thumbs);
    // A start other than 0 shows that the thumbnail page goes back to the beginning when it is
    // rebuilt.
    main_.state().FThumbPageStart = 4;
    main_.script().answerQuestion(false);
    commands_.actListViewSelectDuplicatesExecute();
    settle();

    EXPECT_EQ(main_.selectedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(main_.statusLines.last(), "Analysis complete, All 2 duplicate entries are selected!");
    EXPECT_EQ(main_.script().shown().last(), "View duplicate files as new list?");
    EXPECT_EQ(main_.thumbBuilds, 1);
    EXPECT_EQ(main_.state().FThumbPageStart, 0);
    EXPECT_FALSE(main_.progressVisible);
    EXPECT_TRUE(main_.browserEnabled);
}

TEST_F(SelectionCommandsTest, SelectDuplicatesNamesUnreadableFilesAndFindsTheRest)
{
    const std::string a = picture("a.png", 30, 20);
    fs::copy_file(a, path("copy.png"));
    const std::string bad = junk("bad.jpg");
    // The two bad files are equal byte for byte and still must not be paired, because files that
    // cannot be read as pictures are left out of the comparison.
    fs::copy_file(bad, path("bad2.jpg"));
    main_.setFiles({bad, a, path("bad2.jpg"), path("copy.png")});
    // Only part of the message is given: the path of the first bad file and the separator before
    // the reason. The second path is looked for further down.
    main_.script().expectMessage(QString::fromStdString(bad) + ": ");
    main_.script().answerQuestion(true);
    commands_.actListViewSelectDuplicatesExecute();
    settle();
    EXPECT_TRUE(main_.script().shown().first().contains(QString::fromStdString(path("bad2.jpg"))));
    EXPECT_TRUE(main_.statusLines.contains("Analysis complete, All 1 duplicate entries are selected!"));
    // The new list: rows 3 and 1, last first.
    ASSERT_EQ(main_.fileList().count(), 2);
    EXPECT_EQ(main_.fileList().fullPath(0), path("copy.png"));
    EXPECT_EQ(main_.fileList().fullPath(1), a);
}

TEST_F(SelectionCommandsTest, SelectDuplicatesOnAnEmptyListAsksNothing)
{
    commands_.actListViewSelectDuplicatesExecute();
    settle();
    EXPECT_EQ(main_.statusLines.last(), "Analysis complete, no duplicate's found.");
    // Nothing was selected, so the thumbnails are not rebuilt.
    EXPECT_EQ(main_.thumbBuilds, 0);
}

TEST_F(SelectionCommandsTest, MakeListTakesTheSelectedRowsLastFirst)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back(path("p" + std::to_string(i) + ".jpg"));
        std::ofstream(paths.back()) << i;
    }
    main_.setFiles(paths);
    main_.state().FLastBrowsedPath = dir_.path().toStdString();
    for (int row : {2, 5, 9})
        main_.setRowSelected(row, true);
    commands_.actListViewSelectedToListExecute();
    // There is no settle here because making the list is done by the time the call returns.
    ASSERT_EQ(main_.fileList().count(), 3);
    EXPECT_EQ(main_.fileList().fullPath(0), paths[9]);
    EXPECT_EQ(main_.fileList().fullPath(1), paths[5]);
    EXPECT_EQ(main_.fileList().fullPath(2), paths[2]);
    EXPECT_EQ(main_.lastBuildIcons, std::vector<int>{0});
    EXPECT_TRUE(main_.state().FLastBrowsedPath.empty());

    // Nothing selected: only the browsed folder is forgotten.
    main_.ClearSelection();
    main_.state().FLastBrowsedPath = "/x/";
    commands_.actListViewSelectedToListExecute();
    EXPECT_EQ(main_.fileList().count(), 3);
    // Still one entry from the first call, so an empty selection causes no second build and the
    // three files stay listed.
    EXPECT_EQ(main_.lastBuildIcons.size(), 1u);
    EXPECT_TRUE(main_.state().FLastBrowsedPath.empty());
}

// On a drive that stops answering, Select Duplicates leaves the window running, Stop ends it
// with what was read, and once released an unstopped run finds what an unstalled one does.
TEST_F(SelectionCommandsTest, SelectDuplicatesOnASilentDriveStopsAndFinishesAsUnstalled)
{
    const std::string a = picture("far/a.png", 30, 20);
    // The files are written to the plain folder before it is reached through the mount, so
    // preparing them cannot be held up.
    fs::copy_file(a, path("far/b.png"));
    picture("far/c.png", 30, 20, Qt::black);
    test::StallMount mount(path("far"));
    KALMORA_NEED_MOUNT(mount);
    const std::vector<std::string> files = {mount.path("a.png"), mount.path("c.png"), mount.path("b.png")};
    main_.setFiles(files);
    main_.script().answerQuestion(false);
    commands_.actListViewSelectDuplicatesExecute();
    settle();
    const std::vector<int> unstalled = main_.selectedRows();
    ASSERT_EQ(unstalled, (std::vector<int>{0, 2}));

    // The stopped round comes first, so the second one also shows that a stopped job leaves
    // nothing behind that blocks or changes the next run.
    for (const bool stop : {true, false}) {
        main_.ClearSelection();
        mount.fs().hold(test::StallFs::Op::Read);
        test::WindowProbe probe;
        // A stopped run asks nothing. An answer queued for it would be left over and fail the
        // check in TearDown.
        if (!stop)
            main_.script().answerQuestion(false);
        commands_.actListViewSelectDuplicatesExecute();
        // Waits for a read that is really blocked, otherwise the stop could arrive before the
        // drive was touched.
        ASSERT_TRUE(QTest::qWaitFor([&] { return mount.fs().waiting(test::StallFs::Op::Read) > 0; }, 5000));
        EXPECT_TRUE(commands_.running());
        EXPECT_TRUE(main_.jobs().busy());
        // Keeps the event loop turning for a while with the drive silent, so that the probe has
        // something to measure.
        QTest::qWait(100);
        EXPECT_LT(probe.longestGapMs(), test::kLongestTurnMs);
        if (stop)
            main_.jobs().stopAll();
        mount.fs().release();
        settle();
        EXPECT_FALSE(main_.jobs().busy());
        // How far a stopped run got depends on timing, so the selection is compared only for the
        // run that was allowed to finish.
        if (!stop) {
            EXPECT_EQ(main_.selectedRows(), unstalled);
        }
    }
    EXPECT_EQ(contents(a), contents(mount.path("b.png")));
}

namespace {

// The dialog shows each value under its caption and gives back what it shows.
TEST(SelectByDialog, ShowsEachValueUnderItsCaption)
{
    using C = SelectBySizeCriteria;
    // The second and third cases give width and height different captions, so boxes that were
    // swapped would be noticed.
    const struct {
        C values;
        const char *width, *andOr, *height;
    } cases[] = {
        {{0, C::EqualTo, 0, C::EqualTo, C::Or}, "Equal To", "Or", "Equal To"},
        {{800, C::GreaterThan, 600, C::LessThan, C::And}, "Greater Than", "And", "Less Than"},
        {{1, C::LessThan, 2, C::GreaterThan, C::Or}, "Less Than", "Or", "Greater Than"},
    };
    for (const auto& c : cases) {
        TfrmDLGSelectBy dialog;
        dialog.setValues(c.values);
        // The boxes are found by object name. Renaming one in the dialog makes findChild return
        // null, and this line would then crash instead of failing.
        EXPECT_EQ(dialog.findChild<QComboBox*>("cboWidth_Type")->currentText(), c.width);
        EXPECT_EQ(dialog.findChild<QComboBox*>("cboAndOr")->currentText(), c.andOr);
        EXPECT_EQ(dialog.findChild<QComboBox*>("cboHeight_Type")->currentText(), c.height);
        const C back = dialog.values();
        // Tying the fields compares them one by one without the criteria type needing an equality
        // operator.
        EXPECT_EQ(std::tie(back.width, back.widthType, back.height, back.heightType, back.andOr),
                  std::tie(c.values.width, c.values.widthType, c.values.height, c.values.heightType, c.values.andOr));
    }
}

} // namespace
