#include "support/FakeMainContext.h"
#include "support/StallMount.h"
#include "support/TempFiles.h"
#include "support/HeldWindow.h"
#include "collection/ui/TfrmDLGCat.h"
#include "foundation/BigIniFile.h"
#include "workspace/ToolTipText.h"
#include "tags/TagRegistry.h"
#include "tags/ui/TagCommands.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kalmora {
namespace {

using test::crlf;
using test::readFile;

class TagCommandsTest : public ::testing::Test {
protected:
    TagCommandsTest() { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path())); }
    ~TagCommandsTest() override { EXPECT_TRUE(main.script().allAnswered()); }

    std::string tagFile() const { return config.path("Kalmora/TagRegistry.cfg"); }

    // Add Tag, answered with the name (Cancel when ok is false).
    void addTag(const QString& name, bool ok = true) { queueTagName(name, ok); tags.actTagAddExecute(); }
    void queueTagName(const QString& name, bool ok = true)
    {
        main.script().answerValues<TfrmDLGCat>(
            [this, name](TfrmDLGCat::Values shown) {
                EXPECT_EQ(main.script().dialogTitles().last(), "Add Tag");
                EXPECT_EQ(shown.label, "Tag Name : ");
                shown.name = name;
                return shown;
            },
            ok ? QDialog::Accepted : QDialog::Rejected);
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < tags.lvTags()->count(); ++i)
            out << tags.lvTags()->item(i)->text();
        return out;
    }
    void selectTag(int row) { tags.lvTags()->setCurrentRow(row); }
    // Tidy looks at the files as a job: run it to its end.
    void tidy()
    {
        tags.actTagTidyExecute();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tags.tidying(); }, 10000));
    }

    test::TempFolder config, pics;
    test::FakeMainContext main;
    TagCommands tags{main};
};

TEST_F(TagCommandsTest, AddTagKeepsOneNamePerCaseAndAlwaysSaves)
{
    addTag("Holiday");
    // The first tag creates the folder and the file, so it outlives the session.
    EXPECT_EQ(readFile(tagFile()), crlf({"[TagRegistry]", "Count=1", "1=Holiday", ""}));
    {
        TBigIniFile store(tagFile());
        store.WriteList("TagRegistry", {});
    }
    addTag("holiday");  // no second row, but the list is saved again
    EXPECT_EQ(rows(), QStringList{"Holiday"});
    EXPECT_EQ(LoadTagNames(tagFile()), std::vector<std::string>{"Holiday"});
    addTag(" Cats ");  // taken as typed
    for (const char* blank : {"", "   "}) {  // a name of nothing is refused
        queueTagName(blank);
        main.script().expectMessage("A tag needs a name");
        tags.actTagAddExecute();
    }
    addTag("Dogs", false);
    // A name longer than a line of the file can hold would be cut into another name.
    queueTagName(QString(kMaxTagText + 1, 'x'));
    main.script().expectMessage("too long");
    tags.actTagAddExecute();
    EXPECT_EQ(rows(), (QStringList{"Holiday", " Cats "}));
    EXPECT_EQ(tags.tagList(), (std::vector<std::string>{"Holiday", " Cats "}));
    EXPECT_EQ(LoadTagNames(tagFile()), tags.tagList());
    addTag(QString(kMaxTagText, 'y'));  // the longest that fits
    EXPECT_EQ(LoadTagNames(tagFile()).back(), std::string(kMaxTagText, 'y'));
}

TEST_F(TagCommandsTest, TagFileTagsEverySelectedRowAndSaysWhatItDid)
{
    const std::string beach = pics.write("beach.jpg"), tom = pics.write("tom.gif"), plain = pics.write("plain.png");
    addTag("Holiday");
    addTag("Cats");
    main.setFiles({beach, tom, plain});

    // Nothing to tag: the status line says why, the file is not touched.
    const struct {
        int row, tag;
        const char* why;
    } refused[] = {{-1, -1, "select the pictures"}, {0, -1, "select a tag"}, {-1, 1, "select the pictures"}};
    const std::string before = readFile(tagFile());
    for (const auto& r : refused) {
        main.ClearSelection();
        if (r.row >= 0)
            main.selectRow(r.row, true);
        tags.lvTags()->clearSelection();
        tags.lvTags()->setCurrentRow(r.tag);
        tags.actTagFileExecute();
        EXPECT_TRUE(main.statusLines.last().startsWith("Nothing tagged")) << r.row << r.tag;
        EXPECT_TRUE(main.statusLines.last().contains(r.why)) << r.row << r.tag;
    }
    EXPECT_EQ(readFile(tagFile()), before);

    main.selectRow(0, true);
    main.setRowSelected(1, true);
    selectTag(1);
    tags.actTagFileExecute();
    EXPECT_EQ(main.statusLines.last(), "2 files tagged with \"Cats\"");
    EXPECT_EQ(TaggedFiles(tagFile(), "Cats"), (std::vector<std::string>{beach, tom}));
    EXPECT_EQ(main.fileList().row(0).tags, "Cats");
    EXPECT_EQ(main.fileList().row(1).tags, "Cats");
    EXPECT_EQ(main.fileList().row(2).tags, "");

    main.selectRow(0, true);
    selectTag(0);
    tags.actTagFileExecute();
    EXPECT_EQ(main.fileList().row(0).tags, "Holiday,Cats");  // registry order
    EXPECT_EQ(main.statusLines.last(), "File: beach.jpg - tagged with \"Holiday\"");

    // A path too long for one line of the file is refused, not cut into another path; the rest is tagged.
    const std::string longName = std::string(kMaxTagText - pics.path().size() + 1 - 4, 'n') + ".jpg";
    main.setFiles({pics.write(longName), plain});
    main.selectRow(0, true);
    main.script().expectMessage("too long");
    tags.actTagFileExecute();
    EXPECT_EQ(main.statusLines.last(), "Nothing tagged: the paths are too long for the tag file");
    main.setRowSelected(1, true);
    main.script().expectMessage("too long");
    tags.actTagFileExecute();
    EXPECT_EQ(main.statusLines.last(), "File: plain.png - tagged with \"Holiday\"");
    EXPECT_EQ(TaggedFiles(tagFile(), "Holiday"), (std::vector<std::string>{beach, plain}));
}

TEST_F(TagCommandsTest, DeleteAsksAndErasesOnlyThatTag)
{
    const std::string a = pics.write("a.jpg");
    for (const char* t : {"A", "B", "C"})
        addTag(t);
    main.setFiles({a});
    main.selectRow(0, true);
    for (int t = 0; t < 3; ++t) {
        selectTag(t);
        tags.actTagFileExecute();
    }

    tags.lvTags()->clearSelection();
    tags.actTagDeleteExecute();  // nothing selected: no question
    selectTag(1);
    main.script().answerQuestion(false);
    tags.actTagDeleteExecute();
    EXPECT_EQ(rows(), (QStringList{"A", "B", "C"}));

    main.script().answerQuestion(true);
    tags.actTagDeleteExecute();
    EXPECT_EQ(main.script().shown().last(),
              "Are You Sure?\n\nDelete the tag \"B\" and its list of 1 picture (the pictures themselves stay).");
    EXPECT_EQ(rows(), (QStringList{"A", "C"}));
    EXPECT_EQ(main.fileList().row(0).tags, "A,C");  // the column forgets the tag at once
    EXPECT_EQ(LoadTagNames(tagFile()), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(TaggedFiles(tagFile(), "B").empty());
    EXPECT_EQ(TaggedFiles(tagFile(), "C"), std::vector<std::string>{a});
    EXPECT_TRUE(std::filesystem::exists(a));  // the picture itself stays
}

TEST_F(TagCommandsTest, TidyDropsVanishedFilesAndKeepsEveryTag)
{
    const std::string a = pics.write("a.jpg"), b = pics.write("b.jpg");
    addTag("A");
    addTag("B");
    main.setFiles({a, b});
    for (int r = 0; r < 2; ++r) {
        main.selectRow(r, true);
        selectTag(r);
        tags.actTagFileExecute();
    }
    std::filesystem::remove(a);
    std::filesystem::remove(b);
    tidy();
    EXPECT_EQ(readFile(tagFile()), crlf({"[TagRegistry]", "Count=2", "1=A", "2=B", "", "[Tag_A]", "Count=0", "",
                                          "[Tag_B]", "Count=0", ""}));
    EXPECT_EQ(rows(), (QStringList{"A", "B"}));
}

// Tidy with the tagged files on a drive that stops answering: the window runs on, Stop
// leaves the tag file as it was, and a released drive lets Tidy end as an unstalled one does.
TEST_F(TagCommandsTest, TidyOnASilentDrive)
{
    pics.write("far/a.jpg");
    test::StallMount mount(pics.path("far"));
    KALMORA_NEED_MOUNT(mount);
    const std::string a = mount.path("a.jpg"), gone = mount.path("gone.jpg");
    addTag("A");
    {
        TBigIniFile store(tagFile());
        store.WriteList("Tag_A", {gone, a});
        store.UpdateFile();
    }
    const std::string before = readFile(tagFile());
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        mount.fs().hold(test::StallFs::Op::Stat);
        test::WindowProbe probe;
        tags.actTagTidyExecute();
        ASSERT_TRUE(test::windowRunsWhileHeld(mount.fs(), test::StallFs::Op::Stat, probe));
        if (stop)
            main.jobs().stopAll();
        mount.fs().release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tags.tidying(); }, 10000));
        if (stop)
            EXPECT_EQ(readFile(tagFile()), before);
        else
            EXPECT_EQ(TaggedFiles(tagFile(), "A"), std::vector<std::string>{a});
    }
}

TEST_F(TagCommandsTest, DoubleClickListsTheTagsFiles)
{
    const std::string a = pics.write("a.jpg"), gone = pics.write("gone.jpg");
    main.state().FLastBrowsedPath = "/somewhere/";
    addTag("A");
    tags.lvTagsDblClick();  // nothing selected
    EXPECT_TRUE(main.lastBuildIcons.empty());
    EXPECT_EQ(main.state().FLastBrowsedPath, "/somewhere/");

    selectTag(0);
    tags.lvTagsDblClick();  // a tag without a section yet: an empty list
    EXPECT_EQ(main.lastBuildIcons, std::vector<int>{7});
    EXPECT_TRUE(main.fileList().isEmpty());
    EXPECT_EQ(main.state().FLastBrowsedPath, "");

    main.setFiles({gone, a});
    for (int r = 0; r < 2; ++r) {
        main.selectRow(r, true);
        tags.actTagFileExecute();
    }
    std::filesystem::remove(gone);
    main.setFiles({});
    main.showViewPage(ViewPage::Thumbs);
    tags.tagPanel()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tags.tagPanel()));
    const QPoint at = tags.lvTags()->visualItemRect(tags.lvTags()->item(0)).center();
    QTest::mouseClick(tags.lvTags()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tags.lvTags()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(main.fileList().count(), 1);
    EXPECT_EQ(main.fileList().fullPath(0), a);
    EXPECT_EQ(main.fileList().row(0).icon, 7);
    EXPECT_EQ(main.viewPage(), ViewPage::List);
    EXPECT_EQ(TaggedFiles(tagFile(), "A"), (std::vector<std::string>{gone, a}));  // the file keeps the entry

    std::filesystem::remove(tagFile());
    main.state().FLastBrowsedPath = "/somewhere/";
    tags.lvTagsDblClick();  // no tag file: no list, but the browser will list its folder again
    EXPECT_EQ(main.lastBuildIcons.size(), 2u);
    EXPECT_EQ(main.state().FLastBrowsedPath, "");
}

TEST_F(TagCommandsTest, LoadTagListFillsTheViewFromTheFile)
{
    tags.LoadTagList();  // no file: stays empty
    EXPECT_TRUE(rows().isEmpty());
    std::filesystem::create_directories(config.path("Kalmora"));
    {
        TBigIniFile store(tagFile());
        store.WriteList("TagRegistry", {"Holiday", "Cats", "HOLIDAY"});
    }
    tags.LoadTagList();
    EXPECT_EQ(rows(), (QStringList{"Holiday", "Cats"}));
    EXPECT_EQ(tags.lvTags()->item(1)->toolTip(), ToolTipText("Cats"));  // plain text, never markup
}

// Every command meets a tag file it cannot read or write: a message names the file and
// the reason, the tag list stays as it was and the program goes on.
TEST_F(TagCommandsTest, UnusableTagFileIsReported)
{
    const std::string a = pics.write("a.jpg");
    addTag("A");
    main.setFiles({a});
    main.selectRow(0, true);
    selectTag(0);
    std::filesystem::remove(tagFile());
    std::filesystem::create_directories(tagFile());  // a folder where the file should be

    const QString named = QString::fromStdString(tagFile());
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"load", [&] { tags.LoadTagList(); }},
        {"add", [&] { queueTagName("B"); main.script().expectMessage(named); tags.actTagAddExecute(); }},
        {"tag", [&] { tags.actTagFileExecute(); }},
        {"tidy", [&] { tidy(); }},
        {"list", [&] { tags.lvTagsDblClick(); }},
    };
    for (const auto& [what, run] : commands) {
        if (std::string(what) != "add")
            main.script().expectMessage(named);
        run();
        EXPECT_TRUE(main.script().allAnswered()) << what;
        EXPECT_TRUE(main.script().shown().last().contains("Is a directory")) << what;
    }
    EXPECT_EQ(main.fileList().row(0).tags, "");
    EXPECT_TRUE(main.lastBuildIcons.empty());

    selectTag(0);
    main.script().answerQuestion(true);
    main.script().expectMessage(QString::fromStdString(tagFile()));  // erasing the section
    main.script().expectMessage(QString::fromStdString(tagFile()));  // saving the list
    tags.actTagDeleteExecute();
    EXPECT_EQ(rows(), QStringList{"B"});
}

TEST_F(TagCommandsTest, ReadOnlyTagFileIsReportedAndLeftAsItIs)
{
    const std::string a = pics.write("a.jpg");
    addTag("A");
    main.setFiles({a});
    main.selectRow(0, true);
    selectTag(0);
    const std::string before = readFile(tagFile());
    ASSERT_EQ(::chmod(tagFile().c_str(), 0444), 0);
    main.script().expectMessage("read-only");
    tags.actTagFileExecute();
    EXPECT_TRUE(main.script().shown().last().contains(QString::fromStdString(tagFile())));
    EXPECT_EQ(readFile(tagFile()), before);
    EXPECT_EQ(main.fileList().row(0).tags, "");
}

} // namespace
} // namespace kalmora
