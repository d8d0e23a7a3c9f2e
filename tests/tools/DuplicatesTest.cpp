/*
 * Runs the duplicate search and the selection by picture size against real files in a temporary
 * folder. The fixture's helpers write a picture, a byte copy or raw bytes and hand back the full
 * path, so a test builds its files first and then passes their paths as rows. Results are tied to
 * those rows by index, which is why the order of the paths matters in the expectations. A reader
 * passed in by the test shows which files the search measures. Files that cannot be measured are
 * mixed in to check that one bad row does not stop the others.
 */
#include "tools/Duplicates.h"
#include "tools/SelectBySize.h"

#include <QColor>
#include <QImage>
#include "tools/ToolsTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include <sys/stat.h>

using namespace kalmora;
namespace fs = std::filesystem;

namespace {

class PictureFolder : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

    std::string picture(const std::string& name, int width, int height, QColor color = Qt::red)
    {
        EXPECT_TRUE(test::savePicture(path(name), width, height, color));
        return path(name);
    }
    // Missing parent folders are made first, because copy_file does not create them. It also
    // throws when the target exists, so a name can be used once per test.
    std::string copyOf(const std::string& source, const std::string& name)
    {
        fs::create_directories(fs::path(path(name)).parent_path());
        fs::copy_file(source, path(name));
        return path(name);
    }
    std::string bytes(const std::string& name, const std::string& content)
    {
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // disk before the path is returned. The parent folder must exist already.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

    QTemporaryDir dir_;
};

// Turns the flag per row into ascending row numbers: flags false, true, true give {1, 2}.
std::vector<int> selectedRows(const DuplicateSearchResult& result)
{
    std::vector<int> rows;
    for (size_t i = 0; i < result.selected.size(); ++i)
        if (result.selected[i])
            rows.push_back(int(i));
    return rows;
}

// Measures with the real reader and remembers which files it was asked about.
struct CountingReader {
    Result<QSize> operator()(const std::string& path)
    {
        {
            // The lock lets several threads call the reader at once. It covers just the insertion,
            // so the measuring below is not serialised.
            const std::lock_guard lock(*mutex);
            asked->insert(path);
        }
        return ReadPictureSizeOf(path);
    }
    // Held through shared pointers so that a copy of the reader records into the same set, and the
    // test can look into its own object after the search.
    std::shared_ptr<std::set<std::string>> asked = std::make_shared<std::set<std::string>>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
};

} // namespace

using DuplicatesTest = PictureFolder;

TEST_F(DuplicatesTest, IdenticalFilesUnderDifferentPathsAreAllSelected)
{
    const std::string a = picture("one/a.png", 40, 30);
    const std::string copy = copyOf(a, "two/a.png");
    const std::string other = picture("one/b.png", 40, 30, Qt::blue);
    const std::string otherCopy = copyOf(other, "two/b.png");
    fs::create_hard_link(a, path("one/link.png"));

    using Groups = std::vector<std::vector<int>>;
    // The numbers in selected and groups are positions in rows. A repeated path counts only when a
    // different path has the same content: {a, other, a} selects nothing, while {a, copy, a}
    // selects all three rows as one group.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<int> selected;
        Groups groups;
    } cases[] = {
        {"two copies in two folders", {other, a, copy}, {1, 2}, {{1, 2}}},
        {"two sets, interleaved", {a, other, copy, otherCopy}, {0, 1, 2, 3}, {{0, 2}, {1, 3}}},
        {"same path twice, no other copy", {a, other, a}, {}, {}},
        {"same path twice and a copy", {a, copy, a}, {0, 1, 2}, {{0, 1, 2}}},
        {"hard link: another path to the same file", {a, path("one/link.png")}, {0, 1}, {{0, 1}}},
        {"missing files are passed over", {path("gone.png"), a, path("gone.png")}, {}, {}},
        {"empty list", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DuplicateSearchResult result = FindDuplicates(c.rows);
        EXPECT_EQ(selectedRows(result), c.selected);
        EXPECT_EQ(result.groups, c.groups);
        EXPECT_EQ(result.selectedCount, int(c.selected.size()));
        // Holds for the missing files too: a path that does not exist is skipped without being
        // reported as unreadable.
        EXPECT_TRUE(result.unreadable.empty());
    }
}

TEST_F(DuplicatesTest, OnlyFilesWithEqualCrcAreMeasured)
{
    // Same size, different content: PNG of equal dimensions and fill compress alike.
    const std::string a = bytes("a.jpg", std::string(1000, 'a'));
    // As long as a but with other content, so equal length alone must not lead to a measurement.
    const std::string b = bytes("b.jpg", std::string(1000, 'b'));
    const std::string p = picture("p.png", 10, 10);
    const std::string q = copyOf(p, "q.png");
    const std::string single = picture("single.png", 11, 10);

    CountingReader reader;
    const DuplicateSearchResult result = FindDuplicates({a, b, p, single, q}, nullptr, reader);
    EXPECT_EQ(selectedRows(result), (std::vector<int>{2, 4}));
    // The set tells which files were measured, not how often. One of a, b or single in it would
    // mean a file without a twin was opened for nothing.
    EXPECT_EQ(*reader.asked, (std::set<std::string>{p, q}));
}

TEST_F(DuplicatesTest, UnreadableFilesAreNamedAndTheSearchGoesOn)
{
    const std::string a = picture("a.png", 20, 20);
    const std::string copy = copyOf(a, "sub/a.png");
    // Two identical files that are no pictures: same size and CRC, but nothing to measure.
    const std::string junk = bytes("junk.jpg", "not a picture");
    const std::string junkCopy = copyOf(junk, "sub/junk.jpg");
    fs::create_directories(path("folder.jpg"));
    // Without the pipe its path would count as missing and be absent from the names expected
    // below, so the test stops here if it cannot be made.
    ASSERT_EQ(::mkfifo(path("pipe.jpg").c_str(), 0600), 0);

    FileOpsProgress progress;
    const DuplicateSearchResult result =
        FindDuplicates({junk, a, path("folder.jpg"), junkCopy, path("pipe.jpg"), copy}, &progress);
    EXPECT_EQ(selectedRows(result), (std::vector<int>{1, 5}));
    std::vector<std::string> named;
    for (const auto& [file, reason] : result.unreadable) {
        named.push_back(file);
        EXPECT_FALSE(reason.empty()) << file;
    }
    // The names follow the order of the rows, 0, 2, 3 and 4, whatever the reason each file was
    // refused for.
    EXPECT_EQ(named, (std::vector<std::string>{junk, path("folder.jpg"), junkCopy, path("pipe.jpg")}));
    // Files that failed must be counted as done as well, or the progress would end short of its
    // total.
    EXPECT_EQ(progress.done(), progress.total());
}

using SelectBySizeTest = PictureFolder;

TEST_F(SelectBySizeTest, CriteriaCombineWidthAndHeightTests)
{
    using C = SelectBySizeCriteria;
    // Each criterion gives a width limit with its test, a height limit with its test, and how the
    // two combine. Limits are strict: 800x500 fails "above 800 And below 600" because 800 is not
    // above 800, yet passes with Or through its height.
    struct Case {
        C criteria;
        int width, height;
        bool match;
    } cases[] = {
        {{800, C::GreaterThan, 600, C::LessThan, C::And}, 1024, 500, true},
        {{800, C::GreaterThan, 600, C::LessThan, C::And}, 1024, 600, false},
        {{800, C::GreaterThan, 600, C::LessThan, C::And}, 800, 500, false},
        {{800, C::GreaterThan, 600, C::LessThan, C::Or}, 800, 500, true},
        {{800, C::EqualTo, 600, C::EqualTo, C::Or}, 800, 1, true},
        {{800, C::EqualTo, 600, C::EqualTo, C::Or}, 801, 599, false},
        {{}, 0, 0, true},      // the defaults: Equal To 0 Or Equal To 0
        {{}, 0, 10, true},
        {{}, 10, 10, false},
        {{-5, C::GreaterThan, -5, C::GreaterThan, C::And}, 0, 0, true},  // no lower limit
        {{0, 7, 0, C::EqualTo, C::And}, 0, 0, false},                    // unknown code never holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(MatchesSize(c.criteria, c.width, c.height), c.match);
    }
}

TEST_F(SelectBySizeTest, MeasuresPicturesAndCountsUnreadableOnesAsZero)
{
    const std::vector<std::string> paths = {picture("wide.jpg", 1024, 500), picture("tall.png", 300, 600),
                                            bytes("junk.jpg", "garbage"), path("missing.png")};
    ASSERT_EQ(::mkfifo(path("pipe.jpg").c_str(), 0600), 0);
    std::vector<std::string> all = paths;
    all.push_back(path("pipe.jpg"));

    FileOpsProgress progress;
    const std::vector<MeasuredPicture> measured = MeasurePictures(all, &progress);
    ASSERT_EQ(measured.size(), 5u);
    // The first value tells whether the path exists. The junk file and the pipe exist but measure
    // 0x0, so a zero size does not by itself mean a missing file.
    const std::vector<std::tuple<bool, int, int>> expected = {
        {true, 1024, 500}, {true, 300, 600}, {true, 0, 0}, {false, 0, 0}, {true, 0, 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(all[i]);
        EXPECT_EQ(std::tuple(measured[i].exists, measured[i].width, measured[i].height), expected[i]);
    }
    EXPECT_EQ(progress.done(), 5);
}
