/*
 * Runs ClipboardCommands against a fake main context and the application's real clipboard. A test
 * fills the file list, selects rows, calls a command and then compares the clipboard, the status
 * lines and the scripted messages with what it expects. Commands that read a picture or set a
 * wallpaper do so in jobs, so settle() has to come between the call and the checks. Wallpaper
 * tests replace the setter, so no desktop background changes.
 */
#include "tools/ui/ClipboardCommands.h"

#include "platform/ui/Wallpaper.h"
#include "support/FakeMainContext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>

using namespace kalmora;
using namespace kalmora::test;

namespace {

class ClipboardCommandsTest : public ::testing::Test {
protected:
    // The clipboard is shared by the whole test process. A known text replaces what an earlier
    // test left, and finding it again later shows that a command copied nothing.
    void SetUp() override { QGuiApplication::clipboard()->setText("before"); }
    // A message that a test expected but that never appeared fails here, after the test body.
    void TearDown() override { EXPECT_TRUE(main_.script().allAnswered()); }

    std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    // The picture and the wallpaper tool are read and run as jobs.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !main_.jobs().anyRunning(); }, 10000)); }

    QTemporaryDir dir_;
    FakeMainContext main_;
    // Built from main_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    ClipboardCommands commands_{main_};
};

// Only feh is there: the argument list is what the wallpaper tool gets.
class FehOnly : public CommandRunner {
public:
    bool available(const QString& program) override { return program == "feh"; }
    CommandResult run(const QString& program, const QStringList& arguments) override
    {
        // The program goes in front of its arguments, so one comparison checks both.
        calls << (QStringList{program} + arguments);
        return {true, 0, {}, {}};
    }
    QList<QStringList> calls;
};

} // namespace

TEST_F(ClipboardCommandsTest, CopyFilenameTakesTheFirstSelectedRow)
{
    main_.setFiles({"/pics/a.jpg", "/pics/b b.jpg", "/pics/c.jpg"});
    // Row 2 is selected before row 1, yet row 1 is expected: "first" means the order in the list,
    // not the order of selecting.
    main_.setRowSelected(2, true);
    main_.setRowSelected(1, true);
    commands_.actClipboardCopyFilenameExecute();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/pics/b b.jpg");
    EXPECT_EQ(main_.statusLines, QStringList{"/pics/b b.jpg - Copied to clipboard as filename"});
}

TEST_F(ClipboardCommandsTest, CopyImagePutsThePictureAndTheFileOnTheClipboard)
{
    // Unequal sides would reveal swapped dimensions, and PNG is lossless, so the colour can be
    // compared exactly.
    QImage picture(12, 7, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    ASSERT_TRUE(picture.save(QString::fromStdString(path("p.png"))));
    main_.setFiles({path("p.png")});
    main_.selectRow(0, true);
    commands_.actClipboardCopyImageExecute();
    settle();

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasImage());
    const QImage copied = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(copied.size(), QSize(12, 7));
    EXPECT_EQ(copied.pixelColor(3, 3), QColor(Qt::magenta));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(path("p.png")))});
    EXPECT_EQ(main_.statusLines, QStringList{"Copied " + QString::fromStdString(path("p.png")) +
                                             " to the clipboard as an image"});
}

TEST_F(ClipboardCommandsTest, CopyImageOfAMissingOrBrokenFileKeepsTheClipboard)
{
    std::ofstream(path("broken.png")) << "not a picture";
    main_.setFiles({path("missing.png"), path("broken.png")});
    main_.selectRow(0, true);
    commands_.actClipboardCopyImageExecute();  // missing: nothing at all
    settle();
    main_.selectRow(1, true);
    // Expected only now, after the missing file's job has settled: a message belongs to the broken
    // file alone.
    main_.script().expectMessage();
    commands_.actClipboardCopyImageExecute();
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(main_.statusLines.isEmpty());
}

TEST_F(ClipboardCommandsTest, NothingSelectedDoesNothing)
{
    main_.setFiles({"/pics/a.jpg"});
    main_.ClearSelection();
    bool called = false;
    commands_.setWallpaperSetter([&](const std::string&, int) {
        called = true;
        return QString();
    });
    commands_.actClipboardCopyFilenameExecute();
    commands_.actClipboardCopyImageExecute();
    commands_.popWallpaperClick(0);
    EXPECT_FALSE(called);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(ClipboardCommandsTest, TheFiveWallpaperEntriesAndTheirArgumentLists)
{
    std::ofstream(path("w.jpg")) << "x";
    main_.setFiles({path("w.jpg")});
    main_.selectRow(0, true);
    FehOnly runner;
    // The setter holds runner by reference and is called from a job, so runner must live until
    // settle() returns.
    commands_.setWallpaperSetter(
        [&](const std::string& file, int style) { return ApplyWallpaper(file, style, runner, ""); });

    const QString file = QString::fromStdString(path("w.jpg"));
    const std::vector<std::pair<QString, QString>> expected = {
        {"Fit", "--bg-max"}, {"Fill", "--bg-fill"}, {"Centered", "--bg-center"},
        {"Tiled", "--bg-tile"}, {"Stretch", "--bg-scale"}};
    // Stops the test on a different count, since the loop indexes both lists with the same i.
    ASSERT_EQ(ClipboardCommands::wallpaperEntries().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& entry = ClipboardCommands::wallpaperEntries()[i];
        SCOPED_TRACE(entry.caption);
        EXPECT_EQ(entry.caption, expected[i].first);
        EXPECT_EQ(entry.tag, int(i));
        // Leaves just this entry's call to compare. The previous settle() has already ended the
        // job that could still add one.
        runner.calls.clear();
        commands_.popWallpaperClick(entry.tag);
        settle();
        EXPECT_EQ(runner.calls, QList<QStringList>{(QStringList{"feh", expected[i].second, file})});
        EXPECT_EQ(main_.statusLines.last(), "Wallpaper set to w.jpg (" + expected[i].first + ", with feh)");
    }
    // Tags run from 0 to 4, so 7 matches no entry; the 6 is a style number, not a tag.
    EXPECT_EQ(ClipboardCommands::WallpaperStyleOfTag(7), 6);  // any other tag is Fit
}

TEST_F(ClipboardCommandsTest, AWallpaperFailureIsReported)
{
    main_.setFiles({"/pics/a.jpg"});
    main_.selectRow(0, true);
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a setter returning QString.
    commands_.setWallpaperSetter([](const std::string&, int) -> QString { throw std::runtime_error("feh failed"); });
    // The exception's text reaches the user in the message, while the status line keeps a general
    // wording.
    main_.script().expectMessage("feh failed");
    commands_.popWallpaperClick(3);
    settle();
    EXPECT_EQ(main_.statusLines.last(), "The wallpaper could not be set");
}
