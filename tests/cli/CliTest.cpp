/*
 * Runs the real command-line program as a separate process and compares its exit status, standard
 * output and standard error with what a user should see. The fixture builds a fresh collection of
 * four pictures in a temporary folder, one of them already moved and renamed; the tests then
 * change files, run commands such as verify, scan or relink, and read the collection or the
 * folders back to see what was written. Across the tests status 0 means nothing is left to settle,
 * 1 that some pictures are missing, changed or unreadable, and 2 that the command could not be
 * carried out.
 */
#include "collection/CollectionFile.h"
#include "collection/ScanJournal.h"
#include "collection/CollectionTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/SimilarCorpus.h"
#include "support/WriterProcesses.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace kalmora {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// The status is -1 unless the program ended by itself, so a crash cannot be taken for one of its
// own exit codes.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs kalmora-cli, in the given working folder when there is one.
CliRun cli(const QStringList& args, const std::string& workingFolder = {})
{
    QProcess p;
    if (!workingFolder.empty())
        p.setWorkingDirectory(QString::fromStdString(workingFolder));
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
    // The pictures must be added before gone.jpg is moved, because the collection records them
    // from the files themselves. edited.jpg keeps its recorded bytes here; a test that wants it
    // changed writes over it.
    void SetUp() override
    {
        fs::create_directories(tmp.path("out"));
        fs::create_directories(tmp.path("search"));
        CollectionFile file(collection(), test::fixedEnvironment());
        file.writeCategories({"Holiday", "Work"});
        // The last argument decides the stored form: true keeps a path relative to the collection,
        // as pics/ok.jpg, and false, as for w.jpg below, the full path.
        for (const char* name : {"ok.jpg", "gone.jpg", "edited.jpg"})
            file.addToCategory("Holiday", tmp.write(std::string("pics/") + name, std::string("bytes of ") + name), true);
        file.addToCategory("Work", tmp.write("pics/w.jpg", "work"), false);
        fs::create_directories(tmp.path("search/deep"));
        // Both folder and name change, so the picture can be recognised by its content but not by
        // its path.
        fs::rename(tmp.path("pics/gone.jpg"), tmp.path("search/deep/renamed.jpg"));
    }
    std::string collection() const { return tmp.path("Set.Kalmora"); }
    test::TempFolder tmp;
};

TEST_F(CliTest, VerifyListsProblemsAndSetsTheStatus)
{
    // Upper case keeps the length the same, so the size still fits and the CRC alone gives the
    // change away.
    tmp.write("pics/edited.jpg", "BYTES OF edited.jpg");
    CliRun r = cli({"verify", q(collection())});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "MISSING " + tmp.path("pics/gone.jpg") + "\nCHANGED " + tmp.path("pics/edited.jpg") +
                         " (CRC differs)\n2 OK, 1 missing, 1 changed in 2 categories\n");
    EXPECT_EQ(r.err, "");

    // The category is found without regard to case, and gone.jpg and edited.jpg in Holiday no
    // longer count towards the status.
    r = cli({"verify", q(collection()), "--category", "work"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 OK, 0 missing, 0 changed in 1 category\n");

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
    // tmp.path() ends in a slash, so parent_path below takes off nothing but that slash: the
    // message names the folder without it.
    const Case cases[] = {
        {{"verify", q(absent)}, "kalmora-cli: " + absent + ": No such file or directory\n"},
        {{"scan", q(absent), q(tmp.path("search")), q(tmp.path("out"))},
         "kalmora-cli: " + absent + ": No such file or directory\n"},
        {{"list", q(tmp.path())}, "kalmora-cli: " + fs::path(tmp.path()).parent_path().string() + ": not a regular file\n"},
        {{"verify", q(collection()), "--category", "Nope"}, "kalmora-cli: " + collection() + ": no category \"Nope\"\n"},
        {{"scan", q(collection()), q(tmp.path("search")), q(tmp.path("no-out"))},
         "kalmora-cli: Unable to continue...The output directory \"" + tmp.path("no-out") + "\" doesn't exist!\n"},
        {{"verify", q(collection()), "--move"}, "kalmora-cli: verify takes no --move\n"},
        // The command's shape is told before a flag it does not take, which is told before a missing value.
        {{"verify", "--move"}, "kalmora-cli: verify takes one collection file (see kalmora-cli verify --help)\n"},
        {{"relink", q(collection()), "--move"}, "kalmora-cli: relink takes no --move\n"},
        {{"relink", q(collection()), "--from", "a"},
         "kalmora-cli: relink takes a collection file, --from OLD and --to NEW (see kalmora-cli relink --help)\n"},
        {{"verify", q(collection()), "--category"}, "kalmora-cli: --category needs a value\n"},
        {{"frobnicate"}, "kalmora-cli: unknown command frobnicate (see kalmora-cli --help)\n"},
        {{"dupes", q(tmp.path("pics")), q(tmp.path("no-such"))},
         "kalmora-cli: " + tmp.path("no-such") + ": No such file or directory\n"},
        {{"dupes", q(collection())}, "kalmora-cli: " + collection() + ": not a folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        // Failure to run a command is 2, apart from the 1 that reports problems found; standard
        // output stays empty, so a script reading it gets no half-made result.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTest, HelpForEachCommand)
{
    const std::string overview = cli({"--help"}).out;
    EXPECT_NE(overview.find("Commands:"), std::string::npos);
    for (const char* command : {"verify", "scan", "relink", "list", "export-sets", "dupes", "similar"}) {
        const CliRun r = cli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 looks at the very start and nowhere else, so this means "begins
        // with".
        EXPECT_EQ(r.out.rfind(std::string("Usage: kalmora-cli ") + command, 0), 0u) << r.out;
        // The line break, the indent and the space after the name pin the match to the command's
        // own row in the list, not to a mention in running text.
        EXPECT_NE(overview.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    }
    // Set files are replaced, never added to.
    EXPECT_NE(cli({"export-sets", "--help"}).out.find("entries are\nreplaced"), std::string::npos);
    EXPECT_EQ(cli({}).status, 2);
}

// Under --json an error is a JSON object on standard output too; the status stays 2.
TEST_F(CliTest, JsonErrorsAreJsonObjects)
{
    const std::string absent = tmp.path("absent.Kalmora");
    struct Case {
        QStringList args;
        std::string out;
    };
    // The second case names no file, so file is null there; it also shows that --json counts even
    // when a later option is unknown.
    const Case cases[] = {
        {{"verify", q(absent), "--json"},
         "{\"error\":\"" + absent + ": No such file or directory\",\"file\":\"" + absent + "\"}\n"},
        {{"list", "--json", "--bogus"}, "{\"error\":\"unknown option --bogus\",\"file\":null}\n"},
        {{"export-sets", q(collection()), q(tmp.path("no-sets")), "--json"},
         "{\"error\":\"" + tmp.path("no-sets") + ": not a folder\",\"file\":\"" + tmp.path("no-sets") + "\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find("kalmora-cli: "), std::string::npos);
    }
    // Sizes are numbers.
    const CliRun r = cli({"list", q(collection()), "Work", "--json"});
    // The file holds the text "work", 4 bytes; the missing quotes around 4 make it a number.
    EXPECT_NE(r.out.find(",\"size\":4}"), std::string::npos) << r.out;
}

// Every path given relative to the working folder means the same as its full form, and
// every path printed is full, wherever the collection lies.
TEST_F(CliTest, RelativePathsMeanWhatTheySay)
{
    // The working folder lies beside pics and below the collection's folder, so a path resolved
    // against the wrong one of the two would come out different.
    const std::string work = tmp.path("work");
    fs::create_directories(work + "/out");
    fs::create_directories(work + "/sets");
    CliRun r = cli({"list", "../Set.Kalmora", "Holiday"}, work);
    // gone.jpg is listed though no file is there any more: list shows what the collection stores.
    EXPECT_EQ(r.out, tmp.path("pics/ok.jpg") + "\n" + tmp.path("pics/gone.jpg") + "\n" + tmp.path("pics/edited.jpg") + "\n");

    // The gathered file is relinked in the collection's own (relative) form, from its folder.
    r = cli({"scan", "../Set.Kalmora", "../search", "out", "--relink"}, work);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Found pics/gone.jpg at " + tmp.path("search/deep/renamed.jpg") + ", copied to " +
                         work + "/out/renamed.jpg\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1 entry now points to the gathered files\n"), std::string::npos) << r.out;
    // Seen from the working folder the copy is out/renamed.jpg, but the entry is stored from the
    // collection's folder, hence work/out/renamed.jpg. It keeps gone.jpg's number 2, so the order
    // of the category does not change.
    EXPECT_NE(readFile(collection()).find("2=work/out/renamed.jpg\r\n"), std::string::npos);
    EXPECT_EQ(cli({"verify", "Set.Kalmora"}, tmp.path()).status, 0);

    r = cli({"export-sets", "../Set.Kalmora", "sets", "--setlib", "sets/all.setLib", "--overwrite"}, work);
    EXPECT_EQ(r.status, 0) << r.err;
    // The library was asked for with relative paths, yet it names the sets by full path, numbered
    // from 1 in category order.
    const std::string lib = readFile(work + "/sets/all.setLib");
    EXPECT_NE(lib.find("1=" + work + "/sets/Holiday.set\r\n2=" + work + "/sets/Work.set\r\n"), std::string::npos) << lib;
}

// The pictures' folder moved: relink points the entries there where the stored picture is.
TEST_F(CliTest, RelinkRewritesLeavesMissingAndLeavesChanged)
{
    // Of the four entries ok.jpg and w.jpg have their picture in the new folder, gone.jpg has none
    // there, and edited.jpg meets other bytes of the same length.
    fs::rename(tmp.path("pics"), tmp.path("moved"));
    tmp.write("moved/edited.jpg", "BYTES OF edited.jpg");
    const std::string before = readFile(collection());
    // The relative --from also catches w.jpg, which is stored by full path: the old folder is
    // matched by where it lies, not by its spelling. The rewritten entries keep their relative or
    // full form.
    CliRun r = cli({"relink", "Set.Kalmora", "--from", "pics", "--to", "moved", "--dry-run"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Would rewrite pics/ok.jpg -> moved/ok.jpg\n"
                     "Left pics/gone.jpg: no file at " + tmp.path("moved/gone.jpg") + "\n"
                     "Left pics/edited.jpg: CRC differs at " + tmp.path("moved/edited.jpg") + "\n"
                     "Would rewrite " + tmp.path("pics/w.jpg") + " -> " + tmp.path("moved/w.jpg") + "\n"
                     "Would rewrite 2 entries, left 2 entries (1 missing, 1 of another size or CRC), "
                     "0 not under the old folder\n");
    EXPECT_EQ(readFile(collection()), before);

    r = cli({"relink", "Set.Kalmora", "--from", "pics", "--to", "moved", "--json"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"rewritten\":2,\"missing\":1,\"differs\":1,\"other\":0,\"outside\":0}"), std::string::npos)
        << r.out;
    // The two entries left alone still name pics, which no longer exists, so edited.jpg is
    // reported as missing, not as changed.
    r = cli({"verify", q(collection())});
    EXPECT_EQ(r.out, "MISSING " + tmp.path("pics/gone.jpg") + "\nMISSING " + tmp.path("pics/edited.jpg") +
                         "\n2 OK, 2 missing, 0 changed in 2 categories\n");
    EXPECT_EQ(cli({"relink", q(collection()), "--from", "pics"}).status, 2);
}

// A relink while a window adds pictures to the same collection: the relink's one write
// joins what the window wrote meanwhile. A read-only collection is not written: status 2.
TEST_F(CliTest, RelinkJoinsAnotherWritersEntriesAndLeavesAReadOnlyCollection)
{
    fs::rename(tmp.path("pics"), tmp.path("moved"));
    constexpr int kAdded = 100;
    std::vector<test::WriterOutcome> writer;
    QProcess relink;
    // start returns without waiting for the program to end, so the relink can run alongside the
    // writer below. Whichever of them writes first, the checks after both have ended must hold.
    relink.start(QStringLiteral(KALMORA_CLI), {"relink", q(collection()), "--from", q(tmp.path("pics")), "--to",
                                               q(tmp.path("moved"))});
    writer = test::runWritersAtOnce({{"collection", q(collection()), "window", QString::number(kAdded)}});
    ASSERT_TRUE(relink.waitForFinished(60000));
    EXPECT_EQ(relink.exitCode(), 1) << relink.readAllStandardError().toStdString();  // gone.jpg is left
    ASSERT_TRUE(writer[0].finished);
    EXPECT_EQ(writer[0].exitCode, 0) << writer[0].errors.toStdString();
    {
        CollectionFile file(collection(), test::fixedEnvironment());
        // The 100 pictures of the other process must be there: a relink that wrote back the copy
        // it had read at its start would lose those added meanwhile.
        EXPECT_EQ(file.readCategory("Shared").entries.size(), size_t(kAdded));
        // edited.jpg was not written over in this test, so it is relinked; gone.jpg has no file in
        // moved and keeps its old path.
        EXPECT_EQ(file.readCategory("Holiday").entries,
                  (std::vector<std::string>{"moved/ok.jpg", "pics/gone.jpg", "moved/edited.jpg"}));
        EXPECT_EQ(file.readCategory("Work").entries, std::vector<std::string>{tmp.path("moved/w.jpg")});
    }

    // The folder goes back so that the second relink has entries to change; otherwise it could
    // succeed without any need to write.
    fs::rename(tmp.path("moved"), tmp.path("pics"));
    const std::string before = readFile(collection());
    ASSERT_EQ(::chmod(collection().c_str(), 0444), 0);
    const CliRun r = cli({"relink", q(collection()), "--from", q(tmp.path("moved")), "--to", q(tmp.path("pics"))});
    // The mode is on the file alone, and its folder still allows replacing it, so the command has
    // to honour the file's own mode.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(collection()), before);
}

TEST_F(CliTest, ScanFindsGathersAndRelinks)
{
    const std::string before = readFile(collection());
    // A dry run reports the find and touches nothing.
    CliRun r = cli({"scan", q(collection()), q(tmp.path("search")), q(tmp.path("out")), "--dry-run", "--relink"});
    EXPECT_EQ(r.status, 0);  // ok.jpg, edited.jpg and w.jpg are in place, gone.jpg is found
    EXPECT_NE(r.out.find("In place: pics/ok.jpg\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Found pics/gone.jpg at " + tmp.path("search/deep/renamed.jpg") + "\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::is_empty(tmp.path("out")));
    EXPECT_EQ(readFile(collection()), before);

    // Searching the whole tree: only the missing picture is moved, per category, and relinked.
    r = cli({"scan", q(collection()), q(tmp.path()), q(tmp.path("out")), "--move", "--per-category", "--relink"});
    // The search folder here contains pics too, yet the three pictures in place are not moved: the
    // counts below read found 1, in place 3, moved 1.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Found pics/gone.jpg at " + tmp.path("search/deep/renamed.jpg") + ", moved to " +
                         tmp.path("out/Holiday/renamed.jpg")),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Scan finished: found 1, in place 3, copied 0, moved 1, already there 0, missing 0, skipped 0, "
                         "failed 0\n1 entry now points to the gathered files\n"),
              std::string::npos)
        << r.out;
    // No folder is made for a category with nothing to gather, and nothing of Work was missing.
    EXPECT_FALSE(fs::exists(tmp.path("out/Work")));
    EXPECT_FALSE(fs::exists(tmp.path("search/deep/renamed.jpg")));

    r = cli({"list", q(collection()), "Holiday"});
    EXPECT_EQ(r.out, tmp.path("pics/ok.jpg") + "\n" + tmp.path("out/Holiday/renamed.jpg") + "\n" +
                         tmp.path("pics/edited.jpg") + "\n");
    r = cli({"list", q(collection()), "--json"});
    EXPECT_EQ(r.out, "[{\"name\":\"Holiday\",\"entries\":3},{\"name\":\"Work\",\"entries\":1}]\n");
    EXPECT_EQ(cli({"verify", q(collection())}).status, 0);
}

TEST_F(CliTest, ScanWithNameCheckLeavesARenamedPictureMissing)
{
    const CliRun r = cli({"scan", q(collection()), q(tmp.path("search")), q(tmp.path("out")), "--by-name", "--json"});
    // By content renamed.jpg would be found, as in the test above; with --by-name the name has to
    // agree as well, and renamed.jpg is not gone.jpg.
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
    // Holiday, Work and the library: a stray temporary file left behind would make the count 4.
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
    // An empty line parts the sets. e.PNG counts although its ending is in capitals, while d.txt
    // stays out despite its equal bytes.
    EXPECT_EQ(r.out, dir + "/a.png\n" + dir + "/sub/copy.png\n\n" + dir + "/c.png\n" + dir + "/e.PNG\n");
    EXPECT_EQ(r.err, "");

    r = cli({"dupes", q(dir), "--no-recurse", "--json"});
    EXPECT_EQ(r.status, 0);
    // Without sub/ a.png has no partner left, so just the blue pair remains.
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
    // The closing slash on the second argument makes the two differ as text, so comparing them as
    // strings would not be enough.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// similar/: a.jpg, its half-size PNG copy in sub/, a distinct c.jpg and bad.jpg that is no
// picture. The signature cache goes to the test's own cache folder.
TEST_F(CliTest, SimilarPrintsGroupsWithDistancesAndNamesUndecodablePictures)
{
    // Set before the first run because the child process inherits the environment; the cache file
    // is looked for in this folder below.
    const test::ScopedEnv cacheHome("XDG_CACHE_HOME", tmp.path("cache"));
    const std::string dir = tmp.path("similar");
    fs::create_directories(dir + "/sub");
    const QImage photo = test::madeUpPhoto(240, 180, 21);
    ASSERT_TRUE(photo.save(q(dir + "/a.jpg"), "JPEG", 90));
    // Another format and half the width and height leave neither bytes nor size in common with
    // a.jpg, so the match has to come from what the picture shows.
    ASSERT_TRUE(photo.scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(q(dir + "/sub/half.png")));
    ASSERT_TRUE(test::madeUpPhoto(240, 180, 22).save(q(dir + "/c.jpg"), "JPEG", 90));
    tmp.write("similar/bad.jpg", "not a picture");

    CliRun r = cli({"similar", q(dir)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir + "/a.jpg\n" + dir + "/sub/half.png\n");
    EXPECT_EQ(r.err.rfind("kalmora-cli: " + dir + "/bad.jpg: ", 0), 0u) << r.err;
    EXPECT_TRUE(fs::is_regular_file(tmp.path("cache/kalmora/similar.cache")));

    fs::remove(dir + "/bad.jpg");
    fs::copy_file(dir + "/c.jpg", dir + "/c-copy.jpg");
    r = cli({"similar", q(dir), "--json", "--threshold", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(out["threshold"].toInt(), 5);
    const QJsonArray groups = out["groups"].toArray();
    // a.jpg with its half, and c.jpg with its byte-for-byte copy. The check stops the test on
    // failure because the lines below index into the groups.
    ASSERT_EQ(groups.size(), 2) << r.out;
    const QJsonArray pictures = groups[0].toObject()["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[0].toObject()["path"].toString(), q(dir + "/a.jpg"));
    EXPECT_EQ(pictures[0].toObject()["width"].toInt(), 240);
    EXPECT_EQ(pictures[1].toObject()["path"].toString(), q(dir + "/sub/half.png"));
    const QJsonObject pair = groups[0].toObject()["pairs"].toArray()[0].toObject();
    EXPECT_EQ(pair["a"].toString(), q(dir + "/a.jpg"));
    EXPECT_EQ(pair["b"].toString(), q(dir + "/sub/half.png"));
    // The small copy may differ a little, up to the threshold of 5, while the exact copy of c.jpg
    // below must give 0.
    EXPECT_LE(pair["distance"].toInt(), 5);
    EXPECT_EQ(groups[1].toObject()["pairs"].toArray()[0].toObject()["distance"].toInt(), 0);
    EXPECT_TRUE(out["unreadable"].toArray().isEmpty());

    // Only the folder itself: the half-size copy in sub/ is not looked at.
    r = cli({"similar", q(dir), "--no-recurse"});
    EXPECT_EQ(r.status, 0);
    // c-copy.jpg comes first because a hyphen sorts before a full stop; a.jpg has no partner
    // without sub/.
    EXPECT_EQ(r.out, dir + "/c-copy.jpg\n" + dir + "/c.jpg\n");

    for (const char* bad : {"21", "-1", "x"}) {
        r = cli({"similar", q(dir), "--threshold", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, "kalmora-cli: --threshold takes a whole number from 0 to 20\n");
    }
}

// A scan with --move --relink killed after it moved gone.jpg, before the relink; one of the
// window's (which asks at the end) killed likewise.
TEST_F(CliTest, AScanCutShortIsFinishedOrNamedByTheNextRunOnTheCollection)
{
    // With Relink the next command on the collection finishes the work by itself; with Ask it just
    // reports it and leaves it to a scan with --relink.
    for (const RelinkIntent intent : {RelinkIntent::Relink, RelinkIntent::Ask}) {
        if (intent == RelinkIntent::Ask)
            SetUp();  // the first case's files were cleared
        SCOPED_TRACE(intent == RelinkIntent::Relink ? "relink" : "ask");
        ScanEntryResult gone;
        gone.category = "Holiday";
        // Counted from 0, so this is the second entry of Holiday, after ok.jpg.
        gone.entryIndex = 1;
        gone.entry = "pics/gone.jpg";
        gone.foundAt = tmp.path("search/deep/renamed.jpg");
        const std::string target = tmp.path("out/renamed.jpg");
        {
            // The journal goes out of scope with no call that ends the scan, so its record stays
            // for the next run to find, as after a kill.
            ScanJournal journal;
            ASSERT_EQ(journal.begin(collection(), tmp.path("out"), intent).text(), "");
            // The move is noted before it is made: cut off between the two, a scan still leaves a
            // trace of where the picture was going.
            ASSERT_EQ(journal.noteMove(gone, target).text(), "");
            fs::rename(gone.foundAt, target);
        }
        CliRun r = cli({"verify", q(collection())});
        if (intent == RelinkIntent::Ask) {
            // The entry still names the old path, so the picture counts as missing until the scan
            // below.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("cut short after moving 1 picture into " + tmp.path("out") +
                                 " before its entries were pointed at them; a scan with --relink points them there"),
                      std::string::npos)
                << r.err;
            r = cli({"scan", q(collection()), q(tmp.path("search")), q(tmp.path("out")), "--relink"});
            EXPECT_NE(r.err.find("1 entry now points to the gathered files"), std::string::npos) << r.err;
            r = cli({"verify", q(collection())});
        } else {
            EXPECT_NE(r.err.find("cut short after moving 1 picture into " + tmp.path("out") +
                                 " before its entries were pointed at them: 1 entry now points to the gathered files"),
                      std::string::npos)
                << r.err;
        }
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "4 OK, 0 missing, 0 changed in 2 categories\n");
        // The collection goes as well as the folders, so that SetUp starts the second case from
        // nothing and builds the same starting state again.
        fs::remove_all(tmp.path("out"));
        fs::remove_all(tmp.path("pics"));
        fs::remove_all(tmp.path("search"));
        fs::remove(collection());
    }
}

} // namespace
} // namespace kalmora
