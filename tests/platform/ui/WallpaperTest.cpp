/*
 * Checks which desktop tool ApplyWallpaper picks and the exact commands it gives it, without
 * changing the real desktop. A FakeRunner stands in for the processes: it says which programs are
 * installed, records the calls in order and returns canned results. The fixture supplies a picture
 * that exists under an awkward name. Later tests cover errors and the fallback to feh, and the
 * last two call SetWallpaper and the real ProcessRunner.
 */
#include "platform/ui/Wallpaper.h"

#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

using namespace kalmora;

namespace {

// One command as asked for. The defaulted comparison lets a test compare a whole list of calls,
// order included.
struct Call {
    QString program;
    QStringList arguments;
    bool operator==(const Call&) const = default;
};

// GoogleTest uses this to print calls that differ. The brackets show where an argument ends, even
// if it contains blanks: feh [--bg-max] [/tmp/a pic.jpg].
std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << call.program.toStdString() << " [" << call.arguments.join("] [").toStdString() << "]";
}

// Records every command; answers with canned output, or fails one program on request.
class FakeRunner : public CommandRunner {
public:
    explicit FakeRunner(std::set<QString> installed) : installed_(std::move(installed)) {}

    // Asking for a program is not recorded, so an empty calls list means that nothing was run,
    // even if programs were looked for.
    bool available(const QString& program) override { return installed_.count(program) > 0; }
    CommandResult run(const QString& program, const QStringList& arguments) override
    {
        // Recorded before the result is chosen, so a failing command counts as a call too.
        calls.push_back({program, arguments});
        // The program did start, but ended with exit code 1 and this text on its error output.
        // This comes before the canned answers, so even list-keys fails for the failing program.
        if (program == failing)
            return {true, 1, {}, "No such schema"};
        if (program == "gsettings" && arguments.value(0) == "list-keys")
            return {true, 0, keys, {}};
        if (program == "xfconf-query" && arguments.contains("-l"))
            return {true, 0, xfceProperties, {}};
        return {true, 0, {}, {}};
    }

    std::vector<Call> calls;
    QString failing;
    // The keys of a GNOME that has a dark picture; a test for an older one replaces them.
    QByteArray keys = "color-shading-type\npicture-options\npicture-uri\npicture-uri-dark\nprimary-color\n";
    QByteArray xfceProperties;

private:
    std::set<QString> installed_;
};

class WallpaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The quote and the blanks in the name need different treatment in a URI, a quoted literal
        // and a plain argument, so one picture tests them all.
        picture_ = dir_.path() + "/it's a pic.jpg";
        // The temporary stream is closed at the end of the statement, so the file is on disk
        // before a test uses it.
        std::ofstream(picture_.toStdString()) << "x";
        // The value as gsettings takes it: blanks become %20, a quote gets a backslash, and the
        // whole is put in single quotes.
        uri_ = "'" + QUrl::fromLocalFile(picture_).toString(QUrl::FullyEncoded).replace("'", "\\'") + "'";
    }
    std::string picture() const { return picture_.toStdString(); }

    // GoogleTest makes a new fixture for each test, so each has its own folder, removed along with
    // the fixture.
    QTemporaryDir dir_;
    QString picture_;
    QString uri_;
};

} // namespace

TEST_F(WallpaperTest, GnomeWritesOptionsAndBothPictureUris)
{
    const QString schema = "org.gnome.desktop.background";
    for (const auto& [style, option] : {std::pair{1, "wallpaper"}, std::pair{10, "zoom"}}) {
        FakeRunner runner({"gsettings", "feh"});
        // The desktop name can be a list separated by colons; GNOME as its second part is enough.
        // feh is installed too, but must stay unused while gsettings works.
        ApplyWallpaper(picture(), style, runner, "ubuntu:GNOME");
        const std::vector<Call> expected = {
            {"gsettings", {"list-keys", schema}},
            {"gsettings", {"set", schema, "picture-options", option}},
            {"gsettings", {"set", schema, "picture-uri", uri_}},
            {"gsettings", {"set", schema, "picture-uri-dark", uri_}},
        };
        EXPECT_EQ(runner.calls, expected) << style;
    }
    // The GVariant literal escapes the quote in the name, and the URI encodes the blanks.
    EXPECT_TRUE(uri_.contains("it\\'s%20a%20pic.jpg")) << uri_.toStdString();
}

TEST_F(WallpaperTest, OlderGnomeWithoutDarkPictureSkipsIt)
{
    FakeRunner runner({"gsettings"});
    // Without picture-uri-dark in the listing, three calls remain: list-keys, the options and the
    // one URI.
    runner.keys = "picture-options\npicture-uri\n";
    ApplyWallpaper(picture(), 0, runner, "GNOME");
    // An ASSERT, since the lines below index into the calls.
    ASSERT_EQ(runner.calls.size(), 3u);
    EXPECT_EQ(runner.calls[1].arguments.last(), "centered");
    EXPECT_EQ(runner.calls[2].arguments.value(2), "picture-uri");
}

TEST_F(WallpaperTest, FehOnOtherDesktopsWithEveryStyle)
{
    const std::pair<int, const char*> styles[] = {
        {0, "--bg-center"}, {1, "--bg-tile"}, {2, "--bg-scale"}, {6, "--bg-max"}, {10, "--bg-fill"}};
    for (const auto& [style, option] : styles) {
        // gsettings is installed here as well, so it is the desktop's name that leads to feh, not
        // a missing tool.
        FakeRunner runner({"feh", "gsettings"});
        ApplyWallpaper(picture(), style, runner, "i3");
        EXPECT_EQ(runner.calls, (std::vector<Call>{{"feh", {option, picture_}}})) << style;
    }
    // A GNOME desktop without gsettings falls back to feh as well.
    FakeRunner runner({"feh"});
    ApplyWallpaper(picture(), 2, runner, "GNOME");
    EXPECT_EQ(runner.calls, (std::vector<Call>{{"feh", {"--bg-scale", picture_}}}));
}

TEST_F(WallpaperTest, PlasmaScriptSetsPictureAndFillMode)
{
    FakeRunner runner({"qdbus6"});
    ApplyWallpaper(picture(), 1, runner, "KDE");
    // Picture and fill mode travel in one script, so a single call is expected.
    ASSERT_EQ(runner.calls.size(), 1u);
    const Call& call = runner.calls[0];
    EXPECT_EQ(call.program, "qdbus6");
    EXPECT_EQ(call.arguments.mid(0, 3),
              (QStringList{"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript"}));
    // The script is the fourth argument, after the service, the object path and the method. Style
    // 1 has to arrive in it as fill mode 3.
    const QString script = call.arguments.value(3);
    EXPECT_TRUE(script.contains("d.writeConfig(\"FillMode\", 3)")) << script.toStdString();
    EXPECT_TRUE(script.contains("\"" + QUrl::fromLocalFile(picture_).toString(QUrl::FullyEncoded) + "\""));
}

TEST_F(WallpaperTest, XfceChangesEveryBackdrop)
{
    FakeRunner runner({"xfconf-query"});
    // Two of the three properties end in last-image, so two backdrops are to be changed; the
    // color-style line must not add a third.
    runner.xfceProperties = "/backdrop/screen0/monitor0/workspace0/color-style\n"
                            "/backdrop/screen0/monitor0/workspace0/last-image\n"
                            "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n";
    ApplyWallpaper(picture(), 10, runner, "XFCE");
    const QString m0 = "/backdrop/screen0/monitor0/workspace0/";
    const QString m1 = "/backdrop/screen0/monitorHDMI-1/workspace0/";
    // One listing, then two writes per backdrop. The image-style path is formed from the folder of
    // last-image, as the listing does not contain it. Style 10 becomes "5".
    const std::vector<Call> expected = {
        {"xfconf-query", {"-c", "xfce4-desktop", "-l"}},
        {"xfconf-query", {"-c", "xfce4-desktop", "-p", m0 + "last-image", "-s", picture_}},
        {"xfconf-query", {"-c", "xfce4-desktop", "-p", m0 + "image-style", "-s", "5"}},
        {"xfconf-query", {"-c", "xfce4-desktop", "-p", m1 + "last-image", "-s", picture_}},
        {"xfconf-query", {"-c", "xfce4-desktop", "-p", m1 + "image-style", "-s", "5"}},
    };
    EXPECT_EQ(runner.calls, expected);
}

TEST_F(WallpaperTest, FailuresAreReportedNamingTheBackend)
{
    // Returns the error's text, or "no error", which has none of the words searched for below. The
    // picture is captured by reference, so a later change to picture_ takes effect here.
    const auto message = [&](FakeRunner& runner, const QString& desktop, int style = 1) -> std::string {
        try {
            ApplyWallpaper(picture(), style, runner, desktop);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };

    // With no tool at hand the error has to name both that would have served, and nothing is run.
    FakeRunner none({});
    const std::string missing = message(none, "GNOME");
    EXPECT_NE(missing.find("gsettings"), std::string::npos) << missing;
    EXPECT_NE(missing.find("feh"), std::string::npos) << missing;
    EXPECT_TRUE(none.calls.empty());

    // gsettings is there but fails, and feh is missing: the one message has to report both.
    FakeRunner broken({"gsettings"});
    broken.failing = "gsettings";
    const std::string failed = message(broken, "GNOME");
    EXPECT_NE(failed.find("gsettings"), std::string::npos) << failed;
    EXPECT_NE(failed.find("No such schema"), std::string::npos) << failed;
    EXPECT_NE(failed.find("not found: feh"), std::string::npos) << failed;
    EXPECT_EQ(broken.calls.size(), 1u);  // stops at the first failure of a way

    // 5 is not among the known styles, and it is refused before feh is started.
    FakeRunner any({"feh"});
    EXPECT_NE(message(any, "i3", 5).find("style"), std::string::npos);
    EXPECT_TRUE(any.calls.empty());

    FakeRunner fine({"feh"});
    // This file was not created, so the error must name it and feh must not run.
    picture_ = dir_.path() + "/missing.jpg";
    EXPECT_NE(message(fine, "i3").find("missing.jpg"), std::string::npos);
    EXPECT_TRUE(fine.calls.empty());
}

// A desktop whose setting cannot be changed says why, and the next way that works is taken.
TEST_F(WallpaperTest, ADesktopThatCannotBeChangedFallsBackAndSaysWhy)
{
    // gsettings without a session bus writes to memory, or fails to reach dconf, and exits 0
    // all the same: that is no success.
    class NoSessionBus : public FakeRunner {
    public:
        NoSessionBus(std::set<QString> installed, QString said) : FakeRunner(std::move(installed)), said_(std::move(said)) {}
        CommandResult run(const QString& program, const QStringList& arguments) override
        {
            // The base class records the call and picks the result. Only the error text is
            // replaced, so the exit code stays 0 and the text is the one sign of failure.
            CommandResult result = FakeRunner::run(program, arguments);
            if (program == "gsettings")
                result.errorText = said_;
            return result;
        }

    private:
        QString said_;
    };
    const char* memory = "GLib-GIO-Message: 12:00:00.000: Using the 'memory' GSettings backend.  Your settings "
                         "will not be saved or shared with other applications.\n";
    const char* dconf = "(process:12009): dconf-WARNING **: 17:44:58.281: failed to commit changes to dconf: Failed "
                        "to execute child process \u201cdbus-launch\u201d (No such file or directory)\n";
    const struct {
        const char* desktop;
        const char* failing;  // the desktop's own program, failing with "No such schema"; null for the bus cases
        const char* said;     // what gsettings says on its error output in the bus cases
        const char* why;
    } cases[] = {{"GNOME", nullptr, memory, "no session bus"}, {"GNOME", nullptr, dconf, "no session bus"},
                 {"XFCE", "xfconf-query", nullptr, "No such schema"}, {"KDE", "qdbus", nullptr, "No such schema"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        // Both desktop tools are installed in the failing cases, so the desktop's name decides
        // which is tried first. In the bus cases the tool is gsettings.
        std::unique_ptr<FakeRunner> runner = c.failing
            ? std::make_unique<FakeRunner>(std::set<QString>{"xfconf-query", "qdbus", "feh"})
            : std::make_unique<NoSessionBus>(std::set<QString>{"gsettings", "feh"}, QString::fromUtf8(c.said));
        if (c.failing)
            runner->failing = c.failing;
        // The answer names the way that worked and, after "as", why the desktop's own way did not.
        const QString how = ApplyWallpaper(picture(), 6, *runner, c.desktop);
        EXPECT_TRUE(how.startsWith("with feh, as ")) << how.toStdString();
        EXPECT_TRUE(how.contains(c.why)) << how.toStdString();
        ASSERT_FALSE(runner->calls.empty());
        // Only the last call is compared, because the attempts before it differ between desktops.
        // Style 6 is --bg-max for feh.
        EXPECT_EQ(runner->calls.back(), (Call{"feh", {"--bg-max", picture_}}));
    }
    // When the first way works, the answer carries no reason.
    FakeRunner fine({"gsettings", "feh"});
    EXPECT_EQ(ApplyWallpaper(picture(), 6, fine, "GNOME"), "with gsettings");
}

TEST(SetWallpaper, MissingPictureIsReportedWithoutTouchingTheDesktop)
{
    EXPECT_THROW(SetWallpaper("/no/such/picture.jpg", 10), std::runtime_error);
}

// The desktop's tools are waited for on a worker; asked on the window's thread, none is run.
TEST(SetWallpaper, NoToolIsWaitedForOnTheWindowsThread)
{
    // The real runner, called on the test's own thread, which is the application's. If the command
    // were run and waited for, the test would hang for 30 seconds.
    ProcessRunner runner;
    const CommandResult result = runner.run("sleep", {"30"});
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.errorText.contains("not run")) << result.errorText.toStdString();
    // The same runner does start a program when it is called from another thread.
    QThread* worker = QThread::create([&] { EXPECT_TRUE(runner.run("true", {}).started); });
    worker->start();
    // The lambda uses runner by reference, so the thread has to end before the runner goes out of
    // scope and before it is deleted itself.
    worker->wait();
    delete worker;
}
