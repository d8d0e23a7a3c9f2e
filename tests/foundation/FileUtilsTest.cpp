/*
 * Checks the file helpers against independent answers: zlib for the CRCs, std::filesystem for
 * folder listings, and fixed tables for texts. TempFolder gives the file tests a private folder
 * and a way to write into it, and FindFilesTest fills that folder with names, links and hidden
 * entries. Missing files, unreadable ones and failed listings are checked apart, since the helpers
 * report them differently: by a special value, by an exception or by a false return.
 */
#include "foundation/FileUtils.h"
#include "support/ScopedEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <system_error>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;
using namespace kalmora;

namespace {

// The fixed default seed gives the same bytes on each run, so a failure can be repeated. The cast
// keeps the low 8 bits of each 32-bit draw.
std::vector<unsigned char> randomBytes(size_t size, unsigned seed = 7)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(gen());
    return bytes;
}

// crc32_z takes its length as size_t, where zlib's older crc32 takes a narrower unsigned int.
uint32_t zlibCrc(const unsigned char* data, size_t size)
{
    return uint32_t(crc32_z(0, data, size));
}

std::string hex(uint32_t crc)
{
    // Eight digits and the closing zero. %08X pads on the left, so a CRC of 0x1A becomes 0000001A,
    // the form FileCRC is expected to return.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(crc));
    return text;
}

class TempFolder : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    std::string write(const std::string& name, const void* data, size_t size) const
    {
        // Makes the parent folders first, so "sub/deeper/g.Jpeg" works in an empty folder. The
        // stream is a temporary that closes at the end of its statement, so the content is written
        // out before the path is returned.
        const std::string p = path(name);
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
        return p;
    }
    std::string write(const std::string& name, const std::string& text = {}) const
    {
        return write(name, text.data(), text.size());
    }
    std::string root() const { return dir_.path().toStdString(); }

    QTemporaryDir dir_;
};

using EnvVar = kalmora::test::ScopedEnv;

} // namespace

// ---------------------------------------------------------------- CRC and size

class FileCrcAndSize : public TempFolder {};

// Every way the CRC can be taken, each checked against zlib's table.
TEST(Crc32, EveryWayAgreesWithTheTableOnAllSizesAndAlignments)
{
    // One implementation under test. "here" is false where the processor lacks the instructions;
    // calling such a way would crash the test, so it is skipped with a note.
    struct Way {
        const char* name;
        uint32_t (*crc)(uint32_t, const unsigned char*, size_t);
        bool here;
    };
    const Way ways[] = {{"fast", Crc32Fast, true},
                        {"library", Crc32Library, true},
                        {"512-bit folding", Crc32Folding512, Crc32Folding512Available()}};
    // The 64 spare bytes cover the shifted starts: the largest read is 17 bytes past 3 MiB from an
    // offset of at most 3, which ends 20 bytes past.
    const std::vector<unsigned char> data = randomBytes((3u << 20) + 64);
    // Every size across the vector paths' thresholds and a few rounds past them, at every
    // alignment of a cache line, from a running CRC as a file's later blocks are fed.
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 2100; ++size)
        sizes.push_back(size);
    for (size_t size : {4095u, 4096u, 4097u, 65537u, (1u << 20) - 1, 1u << 20, (1u << 20) + 3, (3u << 20) + 17})
        sizes.push_back(size);
    for (const Way& way : ways) {
        if (!way.here) {
            std::printf("note: this processor has no %s; that way is not checked\n", way.name);
            continue;
        }
        // Small sizes run at 64 offsets, 2101 * 64 = 134464 checks for each way, while the eight
        // large sizes run at four to keep the time down.
        for (size_t size : sizes)
            for (size_t offset = 0; offset < (size <= 2100 ? 64u : 4u); ++offset) {
                const unsigned char* p = data.data() + offset;
                // Gives the size and offset pairs varied starting values; the sum is cut to 32
                // bits. Size 0 at offset 0 starts from 0, and with size 0 the start must come back
                // unchanged.
                const uint32_t start = uint32_t(size * 2654435761u + offset);
                // ASSERT rather than EXPECT: a broken way would otherwise print a failure for many
                // thousands of combinations.
                ASSERT_EQ(way.crc(start, p, size), Crc32Zlib(start, p, size))
                    << way.name << ": " << size << " bytes at +" << offset;
            }
        // Chained over two uneven pieces, as a file is fed block by block.
        for (size_t size : {1500u, (1u << 20) + 3}) {
            // 1500 is cut into 500 and 1000 bytes, and 1048579 into 349526 and 699053, so the
            // second call starts from a real running CRC and at an uneven address.
            const size_t cut = size / 3;
            EXPECT_EQ(way.crc(way.crc(0, data.data(), cut), data.data() + cut, size - cut),
                      Crc32Zlib(0, data.data(), size))
                << way.name << ": " << size;
        }
    }
}

TEST_F(FileCrcAndSize, FileCrcMatchesZlibOverTheWholeContent)
{
    // A missing file gives an empty text, which keeps it apart from an empty file, whose CRC is
    // eight zeros.
    EXPECT_EQ(FileCRC(path("missing.jpg")), "");
    EXPECT_EQ(FileCRC(write("empty")), "00000000");
    EXPECT_EQ(FileCRC(write("abc", "abc")), "352441C2");

    // Sizes one below, at and one above 1 MiB, and one of 2621447 bytes that ends in an uneven
    // rest, to catch mistakes where a block ends.
    for (size_t size : {5000u, (1u << 20) - 1, 1u << 20, (1u << 20) + 1, (5u << 19) + 7}) {
        const auto bytes = randomBytes(size, unsigned(size));
        const std::string file = write("f" + std::to_string(size), bytes.data(), bytes.size());
        EXPECT_EQ(FileCRC(file), hex(zlibCrc(bytes.data(), bytes.size()))) << size;
        // The namespace is needed: inside this fixture the plain name means the test class, not
        // the function.
        const CrcAndSize both = kalmora::FileCrcAndSize(file);
        EXPECT_EQ(both.crc, FileCRC(file)) << size;
        EXPECT_EQ(both.size, std::int64_t(size));
    }
    const CrcAndSize missing = kalmora::FileCrcAndSize(path("missing.jpg"));
    EXPECT_EQ(missing.crc, "");
    // -1 and not 0, since 0 is the size of an existing empty file.
    EXPECT_EQ(missing.size, -1);

    // Leading zeros are kept: find a small content whose CRC starts with a zero digit.
    std::string text;
    // A CRC below 0x10000000 has 0 as its first of eight digits. About one in sixteen does, so the
    // search ends after a few numbers.
    for (int i = 0; ; ++i) {
        text = std::to_string(i);
        if (zlibCrc(reinterpret_cast<const unsigned char*>(text.data()), text.size()) < 0x10000000u)
            break;
    }
    const std::string crc = FileCRC(write("small", text));
    ASSERT_EQ(crc.size(), 8u);
    EXPECT_EQ(crc.front(), '0');
    EXPECT_EQ(crc, hex(zlibCrc(reinterpret_cast<const unsigned char*>(text.data()), text.size())));
}

TEST_F(FileCrcAndSize, FileSizeIsSixtyFourBit)
{
    EXPECT_EQ(FileSize(path("missing")), -1);
    EXPECT_EQ(FileSize(path("no/such/folder/file")), -1);
    EXPECT_EQ(FileSize(write("empty")), 0);
    EXPECT_EQ(FileSize(write("five", std::string(5000, 'x'))), 5000);

    // A sparse file beyond 4 GiB costs no disk space and would wrap in 32 bits.
    const std::string big = write("big");
    // 5368709123 bytes; cut to 32 bits this would read as 1073741827.
    const std::int64_t size = (std::int64_t(5) << 30) + 3;
    // Growing the empty file only sets its length, and the hole takes no blocks where the file
    // system supports sparse files.
    fs::resize_file(big, std::uintmax_t(size));
    EXPECT_EQ(FileSize(big), size);
}

TEST_F(FileCrcAndSize, UnreadableFileRaisesSystemError)
{
    // A folder exists but cannot be read as a file (tests run as root, so chmod 000 is no
    // use); a named pipe with no writer must fail at once instead of hanging.
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const std::pair<const char*, std::errc> cases[] = {{"folder", std::errc::is_a_directory},
                                                       {"pipe", std::errc::invalid_argument}};
    // The unary plus turns the three lambdas into plain function pointers; without it they have
    // three different types and cannot share one braced list.
    for (const auto& [name, error] : cases)
        for (const auto& call : {+[](const std::string& p) { (void)FileCRC(p); },
                                 +[](const std::string& p) { (void)FileSize(p); },
                                 +[](const std::string& p) { (void)kalmora::FileCrcAndSize(p); }}) {
            try {
                call(path(name));
                ADD_FAILURE() << "no error for " << name;
            } catch (const std::system_error& e) {
                // The code is compared with a portable std::errc condition, so the test does not
                // depend on the raw error number.
                EXPECT_EQ(e.code(), error) << name;
                // The message must name the path, or a user could not tell which file failed.
                EXPECT_NE(std::string(e.what()).find(path(name)), std::string::npos) << e.what();
            }
        }
}

// ---------------------------------------------------------------- texts

TEST(PathTexts, IncludeTrailingDelimiterAndMakeValidFileName)
{
    EXPECT_EQ(PathDelimiter(), '/');
    EXPECT_EQ(IncludeTrailingDelimiter("/home/pics"), "/home/pics/");
    EXPECT_EQ(IncludeTrailingDelimiter("/home/pics/"), "/home/pics/");
    // An empty path stays empty; a delimiter added here would turn "no folder" into the root
    // folder.
    EXPECT_EQ(IncludeTrailingDelimiter(""), "");
    // A backslash is an ordinary character here, so only a slash counts as a delimiter already
    // present.
    EXPECT_EQ(IncludeTrailingDelimiter("C:\\Pics"), "C:\\Pics/");

    EXPECT_EQ(MakeValidFileName("What? <Me>.set"), "What Me.set");
    EXPECT_EQ(MakeValidFileName("a:b?.jpg"), "ab.jpg");
    // A name made up of forbidden characters comes back empty, so a caller has to be ready for
    // that.
    EXPECT_EQ(MakeValidFileName("\\/:*?\"<>|"), "");
    // Tabs, outer blanks and a closing dot are kept.
    EXPECT_EQ(MakeValidFileName(" tab\there. "), " tab\there. ");
}

TEST(ReplaceAllNoCase, Table)
{
    struct Case {
        const char* text;
        const char* oldPattern;
        const char* newPattern;
        const char* expected;
    };
    // Matching follows full upper-casing, where ß becomes SS. So "STRASSE" finds the shorter
    // "Straße", and the pattern "ß" also finds the "ss" in "Masse", which is replaced by the same
    // letters. An empty pattern changes nothing. The literal with \xFF before abc is split because
    // a, b and c are hex digits and would be read as part of the escape.
    const Case cases[] = {
        {"IMG_001.JPG", "img", "pic", "pic_001.JPG"},
        {"aaaa", "aa", "b", "bb"},            // no overlaps
        {"aaa", "a", "aa", "aaaaaa"},         // replaced text is not searched again
        {"Holiday.jpg", "", "x", "Holiday.jpg"},
        {"", "a", "b", ""},
        {"abc", "xyz", "q", "abc"},
        {"ÉTÉ été Été", "été", "summer", "summer summer summer"},
        {"Straße", "STRASSE", "road", "road"}, // upper-casing lengthens the text
        {"Maße und Masse", "ß", "ss", "Masse und Masse"},
        {"Maße", "SE", "x", "Maße"},           // half of ß is no match
        {"\xFF" "abc\xFF", "ABC", "-", "\xFF-\xFF"}, // bytes that are not UTF-8 stay as they are
        {"naïve NAÏVE", "ï", "i", "naive NAiVE"},
        {"\xF8\x88\x80", "\xE8\x88\x80", "x", "\xF8\x88\x80"}, // F8 starts no sequence: no stand-in for U+8200
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAllNoCase(c.text, c.oldPattern, c.newPattern), c.expected) << c.text << " / " << c.oldPattern;
}

// ---------------------------------------------------------------- FindFiles

namespace {
// The expected lists below fit a search for the file's ending inside this text, ignoring case:
// ".jp" and a lone "." occur in it and are accepted, while ".tif" and ".jpgx" do not.
const std::string kSupported = " .jpg .jpeg .jpe .gif .bmp .png .wmf ";

// Takes a copy, so the list as found stays untouched. Used where the order, which depends on the
// file system, does not matter.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
} // namespace

class FindFilesTest : public TempFolder {
protected:
    void SetUp() override
    {
#ifndef __linux__
        // A skip in SetUp also keeps the test body from running.
        GTEST_SKIP() << "FindFiles lists folders on Linux only; elsewhere it finds nothing";
#endif
        // Covers upper case, a shortened ending, a foreign one, none at all, a bare dot, one that
        // is too long, hidden names and two levels of subfolders.
        for (const char* name : {"a.JPG", "b.jp", "c.tif", "d", ".e.jpg", "x.", "y.jpgx", "sub/f.png",
                                 "sub/deeper/g.Jpeg", ".hidden/h.jpg", "sub2/i.gif"})
            write(name, "x");
        fs::create_symlink(root(), path("sub/loop"));     // back up the tree
        fs::create_symlink(path("a.JPG"), path("link.jpg"));
        // The target does not exist, so this link must not be listed although its ending fits.
        fs::create_symlink(path("gone.jpg"), path("dangling.jpg"));
    }
};

TEST_F(FindFilesTest, FilterHiddenAndNoRecursion)
{
    std::vector<std::string> list{"kept"};
    EXPECT_TRUE(FindFiles(root(), list, kSupported, false));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), "kept"); // appended to, never cleared
    list.erase(list.begin());
    // The link to a picture is listed under its own name; .e.jpg is left out as hidden and
    // sub/f.png because recursion is off.
    EXPECT_EQ(sorted(list), sorted({path("a.JPG"), path("b.jp"), path("link.jpg"), path("x.")}));

    std::vector<std::string> all;
    // "*.*" also accepts "d", which has no dot. The slash at the end of the folder must not show
    // up doubled in the paths.
    EXPECT_TRUE(FindFiles(root() + "/", all, "*.*", false));
    EXPECT_EQ(sorted(all), sorted({path("a.JPG"), path("b.jp"), path("c.tif"), path("d"), path("link.jpg"),
                                   path("x."), path("y.jpgx")}));
}

TEST_F(FindFilesTest, RecursionIsDepthFirstInFolderOrderAndStopsAtLinkLoops)
{
    // The order directory_iterator sees is the order the file system returns.
    std::vector<std::string> expected;
    // A second, simple version of the walk to compare with. It is a std::function because a lambda
    // cannot call itself by name. Skipping "loop" keeps it from going back up the tree.
    std::function<void(const std::string&)> walk = [&](const std::string& folder) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name[0] == '.' || name == "loop")
                continue;
            // The subfolder's files are added at the point where the folder is met, not after its
            // siblings; that is the order FindFiles has to match.
            if (entry.is_directory())
                walk(entry.path().string());
            else if (entry.is_regular_file() && name.find('.') != std::string::npos
                     && name != "c.tif" && name != "y.jpgx")
                expected.push_back(entry.path().string());
        }
    };
    walk(root());

    std::vector<std::string> list;
    EXPECT_TRUE(FindFiles(root(), list, kSupported, true));
    // Compared unsorted on purpose: the order is part of what is tested.
    EXPECT_EQ(list, expected);
    // Two fixed names guard against the walk above and FindFiles being wrong in the same way.
    EXPECT_NE(std::find(list.begin(), list.end(), path("sub/deeper/g.Jpeg")), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), path(".hidden/h.jpg")), list.end());
}

TEST_F(FindFilesTest, FollowsLinkedFoldersThatAreNoLoop)
{
    // The link leads out of the searched tree, so a loop check that refused linked folders
    // altogether would fail here.
    QTemporaryDir elsewhere;
    const std::string outside = elsewhere.path().toStdString();
    std::ofstream(outside + "/z.bmp") << "x";
    fs::create_symlink(outside, path("sub2/linked"));

    std::vector<std::string> list;
    EXPECT_TRUE(FindFiles(path("sub2"), list, kSupported, true));
    // The file is reported by its path through the link, not by where it really lies.
    EXPECT_EQ(sorted(list), sorted({path("sub2/i.gif"), path("sub2/linked/z.bmp")}));
}

TEST_F(FindFilesTest, MissingFolderYieldsNothingAndTrue)
{
    std::vector<std::string> list{"kept"};
    // True means that no listing failed, not that something was found.
    EXPECT_TRUE(FindFiles(path("nowhere"), list, "*.*", true));
    EXPECT_TRUE(FindFiles(path("a.JPG"), list, "*.*", true)); // a file is no folder
    EXPECT_TRUE(FindFiles("", list, "*.*", true));
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

TEST_F(FindFilesTest, AListingErrorKeepsWhatTheCallerHadAndAddsNothing)
{
    // A folder path that loops on itself cannot be opened (ELOOP).
    fs::create_symlink(path("selfloop"), path("selfloop"));
    std::vector<std::string> list{"kept"};
    EXPECT_FALSE(FindFiles(path("selfloop"), list, "*.*", true));
    EXPECT_EQ(list, std::vector<std::string>{"kept"});

    // Out of descriptors below the first level, after files of the first level were
    // found: a folder whose listing shows a picture before its subfolder.
    fs::create_directories(path("walk/sub/deeper"));
    write("walk/sub/deeper/z.jpg", "x");
    // Returns on the first entry, so it tells whether something other than "sub" is listed first.
    // If "sub" came first, the walk would fail before it had found a picture, and the dropping of
    // earlier finds would go untested.
    const auto pictureFirst = [&] {
        for (const auto& entry : fs::directory_iterator(path("walk")))
            return entry.path().filename() != "sub";
        return false;
    };
    // The order belongs to the file system and cannot be set, so pictures are added until one
    // comes first, 64 at the most.
    for (int i = 0; i < 64 && !pictureFirst(); ++i)
        write("walk/f" + std::to_string(i) + ".jpg", "x");
    ASSERT_TRUE(pictureFirst());

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // open() returns the lowest free number, so this shows which descriptor the next open will
    // get.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    struct rlimit tight = saved;
    // The limit is one above the highest number allowed. With 5 as the lowest free one it becomes
    // 6: the top folder gets 5, and the subfolder's open fails while that is held.
    tight.rlim_cur = rlim_t(lowestFree) + 1;  // room for the top folder, not for a subfolder
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The result is only stored here, so that the old limit is back before a check can fail and
    // need descriptors itself.
    const bool complete = FindFiles(path("walk"), list, kSupported, true);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(complete);
    // The pictures already found in the top folder are dropped: after a failure the caller's list
    // is as it was before the call.
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

// ---------------------------------------------------------------- system

TEST(SystemFolders, SpecialFolderAndTempDirEndWithSeparator)
{
    {
        EnvVar config("XDG_CONFIG_HOME", "/some/config");
        EXPECT_EQ(GetSpecialFolder("AppData"), "/some/config/");
    }
    {
        EnvVar config("XDG_CONFIG_HOME", nullptr);
        EnvVar home("HOME", "/home/someone");
        EXPECT_EQ(GetSpecialFolder("AppData"), "/home/someone/.config/");
    }
    {
        // The XDG rules call for an absolute path; a relative one counts as not set, so the folder
        // under HOME is used.
        EnvVar config("XDG_CONFIG_HOME", "relative/ignored");
        EnvVar home("HOME", "/home/someone");
        EXPECT_EQ(GetSpecialFolder("AppData"), "/home/someone/.config/");
    }
    // An unknown name gives the root folder, not an empty text or an error.
    EXPECT_EQ(GetSpecialFolder("No Such Folder"), "/");

    QTemporaryDir tmp;
    {
        EnvVar var("TMPDIR", tmp.path().toLocal8Bit().constData());
        EXPECT_EQ(GetTempDir(), tmp.path().toStdString() + "/");
    }
    {
        // A TMPDIR that does not exist falls back to /tmp instead of handing out a folder nobody
        // can write to.
        EnvVar var("TMPDIR", "/no/such/tmp");
        EXPECT_EQ(GetTempDir(), "/tmp/");
    }
    // These two come without a closing slash, unlike the folders above, so a caller has to add one
    // before a file name.
    EXPECT_EQ(GetWindowsDir(), "/usr");
    EXPECT_EQ(GetSystemDir(), "/usr/lib");
    // The values depend on the machine, so the test asks only that there is one.
    EXPECT_FALSE(GetCurrentUserName().empty());
    EXPECT_FALSE(GetLocalComputerName().empty());
}

TEST(SystemFolders, ListDrivesAppendsTheRootVolume)
{
    std::vector<std::string> list{"first"};
    ListDrives(list);
    // Has to stop the test when nothing was added, since the checks below are about the lines
    // after the first.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front(), "first");
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_EQ(list[i].front(), '/') << list[i];
    // rfind from position 0 is a test for the beginning of the line. The blank after the slash
    // singles out the root: a line starting with "/home - " does not match.
    EXPECT_TRUE(std::any_of(list.begin() + 1, list.end(), [](const std::string& line) {
        return line.rfind("/ - ", 0) == 0;
    }));
}
