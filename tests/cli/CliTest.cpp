#include "collection/CollectionFile.h"
#include "collection/CollectionTestSupport.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>

namespace kalmora {
namespace {

namespace fs = std::filesystem;
using test::readFile;

struct CliRun {
    int status = -1;
    std::string out, err;
};

CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KALMORA_CLI), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    CliRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Holiday: ok.jpg (untouched), gone.jpg (moved and renamed into search/), edited.jpg
// (rewritten in place). Work: w.jpg, untouched.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmp.path("out"));
        fs::create_directories(tmp.path("search"));
        CollectionFile file(collection(), test::fixedEnvironment());
        file.writeCategories({"Holiday", "Work"});
        for (const char* name : {"ok.jpg", "gone.jpg", "edited.jpg"})
            file.addToCategory("Holiday", tmp.write(std::string("pics/") + name, std::string("bytes of ") + name), true);
        file.addToCategory("Work", tmp.write("pics/w.jpg", "work"), false);
        fs::create_directories(tmp.path("search/deep"));
        fs::rename(tmp.path("pics/gone.jpg"), tmp.path("search/deep/renamed.jpg"));
    }
    std::string collection() const { return tmp.path("Set.Kalmora"); }
    test::TempFolder tmp;
};

TEST_F(CliTest, VerifyListsProblemsAndSetsTheStatus)
{
    tmp.write("pics/edited.jpg", "BYTES OF edited.jpg");
    CliRun r = cli({"verify", q(collection())});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "MISSING " + tmp.path("pics/gone.jpg") + "\nCHANGED " + tmp.path("pics/edited.jpg") +
                         "\n2 OK, 1 missing, 1 changed in 2 categories\n");
    EXPECT_EQ(r.err, "");

    r = cli({"verify", q(collection()), "--category", "work"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 OK, 0 missing, 0 changed in 1 categories\n");

    r = cli({"verify", q(collection()), "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("{\"status\":\"MISSING\",\"category\":\"Holiday\",\"entry\":\"pics/gone.jpg\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"ok\":2,\"missing\":1,\"changed\":1}"), std::string::npos) << r.out;
}

TEST_F(CliTest, ErrorsNameTheFileAndTheReason)
{
    struct Case {
        QStringList args;
        std::string err;
    };
    const std::string absent = tmp.path("absent.Kalmora");
    const Case cases[] = {
        {{"verify", q(absent)}, "kalmora-cli: " + absent + ": No such file or directory\n"},
        {{"scan", q(absent), q(tmp.path("search")), q(tmp.path("out"))},
         "kalmora-cli: " + absent + ": No such file or directory\n"},
        {{"list", q(tmp.path())}, "kalmora-cli: " + tmp.path() + ": not a regular file\n"},
        {{"verify", q(collection()), "--category", "Nope"}, "kalmora-cli: " + collection() + ": no category \"Nope\"\n"},
        {{"scan", q(collection()), q(tmp.path("search")), q(tmp.path("no-out"))},
         "kalmora-cli: Unable to continue...The output directory \"" + tmp.path("no-out") + "\" doesn't exist!\n"},
        {{"verify", q(collection()), "--move"}, "kalmora-cli: verify takes no --move\n"},
        {{"frobnicate"}, "kalmora-cli: unknown command frobnicate (see kalmora-cli --help)\n"},
        {{"dupes", q(tmp.path("pics")), q(tmp.path("no-such"))},
         "kalmora-cli: " + tmp.path("no-such") + ": No such file or directory\n"},
        {{"dupes", q(collection())}, "kalmora-cli: " + collection() + ": not a folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTest, HelpForEachCommand)
{
    for (const char* command : {"verify", "scan", "list", "dupes"}) {
        const CliRun r = cli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("Usage: kalmora-cli ") + command, 0), 0u) << r.out;
    }
    EXPECT_NE(cli({"--help"}).out.find("Commands:"), std::string::npos);
    EXPECT_EQ(cli({}).status, 2);
}

TEST_F(CliTest, ScanFindsGathersAndRelinks)
{
    const std::string before = readFile(collection());
    // A dry run reports the find and touches nothing.
    CliRun r = cli({"scan", q(collection()), q(tmp.path("search")), q(tmp.path("out")), "--dry-run", "--relink"});
    EXPECT_EQ(r.status, 1);  // ok.jpg, edited.jpg and w.jpg are not under search/
    EXPECT_NE(r.out.find("Found pics/gone.jpg at " + tmp.path("search/deep/renamed.jpg") + "\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::is_empty(tmp.path("out")));
    EXPECT_EQ(readFile(collection()), before);

    // Searching the whole tree finds every picture; moved per category and relinked.
    r = cli({"scan", q(collection()), q(tmp.path()), q(tmp.path("out")), "--move", "--per-category", "--relink"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Found pics/gone.jpg at " + tmp.path("search/deep/renamed.jpg") + ", moved to " +
                         tmp.path("out/Holiday/renamed.jpg")),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Scan finished: found 4, copied 0, moved 4, already there 0, missing 0, skipped 0, failed 0\n"
                         "4 entries now point to the gathered files\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(readFile(tmp.path("out/Work/w.jpg")), "work");
    EXPECT_FALSE(fs::exists(tmp.path("search/deep/renamed.jpg")));

    r = cli({"list", q(collection()), "Holiday"});
    EXPECT_EQ(r.out, tmp.path("out/Holiday/ok.jpg") + "\n" + tmp.path("out/Holiday/renamed.jpg") + "\n" +
                         tmp.path("out/Holiday/edited.jpg") + "\n");
    r = cli({"list", q(collection()), "--json"});
    EXPECT_EQ(r.out, "[{\"name\":\"Holiday\",\"entries\":3},{\"name\":\"Work\",\"entries\":1}]\n");
    EXPECT_EQ(cli({"verify", q(collection())}).status, 0);
}

TEST_F(CliTest, ScanWithNameCheckLeavesARenamedPictureMissing)
{
    const CliRun r = cli({"scan", q(collection()), q(tmp.path("search")), q(tmp.path("out")), "--by-name", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("{\"category\":\"Holiday\",\"entry\":\"pics/gone.jpg\",\"status\":\"missing\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"found\":0,"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(tmp.path("out")));
}

TEST_F(CliTest, ExportSetsWritesOneSetPerCategoryAndTheLibrary)
{
    fs::create_directories(tmp.path("sets"));
    const std::string lib = tmp.path("sets/all.SetLib");
    CliRun r = cli({"export-sets", q(collection()), q(tmp.path("sets")), "--setlib", q(lib)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Completed Export"), std::string::npos) << r.out;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path("sets")))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.size(), 3u);
    EXPECT_TRUE(fs::exists(lib));

    r = cli({"export-sets", q(collection()), q(tmp.path("no-sets"))});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kalmora-cli: " + tmp.path("no-sets") + ": not a folder\n");
}

// dupes/: a.png and sub/copy.png hold one picture, c.png and e.PNG another; d.txt has
// a.png's bytes but is no picture by its extension.
TEST_F(CliTest, DupesPrintsEachSetOfIdenticalPictures)
{
    const std::string dir = tmp.path("dupes");
    fs::create_directories(dir + "/sub");
    QImage red(8, 6, QImage::Format_RGB32), blue(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(q(dir + "/a.png")));
    ASSERT_TRUE(blue.save(q(dir + "/c.png")));
    fs::copy_file(dir + "/a.png", dir + "/sub/copy.png");
    fs::copy_file(dir + "/a.png", dir + "/d.txt");
    fs::copy_file(dir + "/c.png", dir + "/e.PNG");

    CliRun r = cli({"dupes", q(dir)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir + "/a.png\n" + dir + "/sub/copy.png\n\n" + dir + "/c.png\n" + dir + "/e.PNG\n");
    EXPECT_EQ(r.err, "");

    r = cli({"dupes", q(dir), "--no-recurse", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "{\"groups\":[[\"" + dir + "/c.png\",\"" + dir + "/e.PNG\"]],\"unreadable\":[]}\n");

    // Identical files that are no readable picture are named on standard error.
    fs::create_directories(tmp.path("bad"));
    tmp.write("bad/x.jpg", "not a picture");
    tmp.write("bad/y.jpg", "not a picture");
    r = cli({"dupes", q(tmp.path("bad"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kalmora-cli: " + tmp.path("bad/x.jpg") + ": Unable to read image data\nkalmora-cli: " +
                         tmp.path("bad/y.jpg") + ": Unable to read image data\n");

    // The same folder twice lists each file once: no file is its own duplicate.
    r = cli({"dupes", q(dir + "/sub"), q(dir + "/sub/")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

} // namespace
} // namespace kalmora
