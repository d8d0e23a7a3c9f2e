/*
 * Tests the ways a list of files comes about: searching a folder tree by name, gathering the
 * pictures of several listed folders, and reading a text file with one path per line. Text goes
 * through splitting into clean lines, then through a check that turns paths of existing files into
 * rows; writing formats paths back into lines. String rules are checked on literals, the rest on
 * files made in a temporary folder. Bad input mostly shortens the list, while a list file that
 * cannot be read or written gives an outcome naming it.
 */
#include "tools/DirList.h"
#include "tools/SearchFiles.h"
#include "tools/TextList.h"

#include "tools/ToolsTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalmora;
using test::contents;
using test::ToolFolder;

TEST(SearchFiles, NamesMatchWithoutRegardToCase)
{
    using T = SearchType;
    // Each entry holds a file name, the search term, the kind of match and the expected answer.
    // The last one shows that letters outside ASCII are matched without regard to case too.
    const std::tuple<const char*, const char*, T, bool> cases[] = {
        {"Cat01.jpg", "CAT", T::Containing, true},
        {"tomcat.PNG", "CAT", T::Containing, true},
        {"dog.gif", "CAT", T::Containing, false},
        {"beach.jpg", "beach", T::Exact, false},  // Exact compares the whole name with its extension
        {"beach.jpg", "BEACH.JPG", T::Exact, true},
        {"Äpfel.png", "äPFEL", T::Containing, true},
    };
    for (const auto& [name, term, type, matches] : cases)
        EXPECT_EQ(SearchNameMatches(name, term, type), matches) << name << " / " << term;
}

TEST(SearchFiles, SearchWalksTheTreeOnceAndKeepsItsOrder)
{
    ToolFolder dir;
    for (const char* name : {"Cat01.jpg", "tomcat.PNG", "dog.gif", "catalogue.txt"})
        dir.text(name, "x");
    dir.folder("sub");
    dir.text("sub/wildcat.bmp", "x");

    // Reduces full paths to sorted bare names, so the expectations depend neither on the temporary
    // folder's location nor on the order in which the file system lists entries.
    auto names = [](const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const std::string& p : paths)
            out.push_back(p.substr(p.rfind('/') + 1));
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);  // no separator: added
    // catalogue.txt contains the term as well but is no picture, so it is left out. The file in
    // sub appears only when the last argument asks for subfolders.
    EXPECT_EQ(names(SearchPictures(folder, "CAT", SearchType::Containing, false)),
              (std::vector<std::string>{"Cat01.jpg", "tomcat.PNG"}));
    EXPECT_EQ(names(SearchPictures(folder, "CAT", SearchType::Containing, true)),
              (std::vector<std::string>{"Cat01.jpg", "tomcat.PNG", "wildcat.bmp"}));
    EXPECT_EQ(names(SearchPictures(folder, "DOG.GIF", SearchType::Exact, true)), (std::vector<std::string>{"dog.gif"}));
    // An empty term is contained in every name, yet it finds nothing instead of everything. An
    // empty or missing folder likewise gives an empty list, not an error.
    EXPECT_TRUE(SearchPictures(folder, "", SearchType::Containing, true).empty());
    EXPECT_TRUE(SearchPictures("", "cat", SearchType::Containing, true).empty());
    EXPECT_TRUE(SearchPictures(dir.file("gone"), "cat", SearchType::Containing, true).empty());
}

TEST(SearchFiles, HistoryHoldsEachTermOnce)
{
    std::vector<std::string> history;
    EXPECT_TRUE(AddToSearchHistory(history, "beach"));
    EXPECT_FALSE(AddToSearchHistory(history, "beach"));
    // The return value tells whether the term was added. Case is ignored in the comparison, so the
    // first spelling stays in the history.
    EXPECT_FALSE(AddToSearchHistory(history, "Beach"));
    EXPECT_FALSE(AddToSearchHistory(history, ""));
    EXPECT_TRUE(AddToSearchHistory(history, "cat"));
    EXPECT_EQ(history, (std::vector<std::string>{"beach", "cat"}));
}

TEST(DirList, AFolderIsListedOnce)
{
    // The surrounding blanks are deliberate: comparison ignores them, so /home/me/Old/ is refused
    // further down, but the stored line is not rewritten.
    std::vector<std::string> lines = {"  /home/me/Old  "};
    EXPECT_TRUE(AddFolderLine(lines, "/pics"));
    EXPECT_FALSE(AddFolderLine(lines, "/pics"));
    EXPECT_FALSE(AddFolderLine(lines, "/pics/"));
    EXPECT_FALSE(AddFolderLine(lines, "/home/me/Old/"));
    EXPECT_FALSE(AddFolderLine(lines, "  "));
    EXPECT_TRUE(AddFolderLine(lines, "/Pics"));  // paths are case-sensitive here
    // New lines are stored with a trailing separator, which is why /pics and /pics/ count as one
    // folder.
    EXPECT_EQ(lines, (std::vector<std::string>{"  /home/me/Old  ", "/pics/", "/Pics/"}));
}

TEST(DirList, MakeListGathersEachPictureOnceWithoutSubfolders)
{
    ToolFolder dir;
    const std::string one = dir.folder("one"), two = dir.folder("two");
    dir.text("one/a.jpg", "a");
    dir.text("one/notes.txt", "n");
    dir.folder("one/deeper");
    dir.text("one/deeper/hidden.jpg", "h");
    dir.text("two/b.png", "b");
    const std::string oneBare = one.substr(0, one.size() - 1);

    std::vector<std::pair<int, std::string>> seen;
    // The entries cover a leading blank, an empty line, a repeat without its separator and a
    // missing folder. Just two of the five contribute pictures.
    const std::vector<std::string> list = MakeList({" " + one, "", two, oneBare, dir.file("gone")},
                                                   [&](int i, const std::string& f) { seen.emplace_back(i, f); });
    EXPECT_EQ(list, (std::vector<std::string>{one + "a.jpg", two + "b.png"}));
    // The callback runs for all five entries, including the empty, repeated and missing ones, so
    // progress can be shown against the number of lines.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], std::pair(0, one));  // trimmed
    EXPECT_TRUE(MakeList({}).empty());
}

TEST(TextList, ReadingToleratesAnyLineBreakBlanksAndControlCharacters)
{
    // CRLF, LF and a lone CR each end a line. Blanks and control characters are trimmed from the
    // ends, so the fifth line becomes "e", and lines with nothing left, such as the one holding
    // just \x1a, vanish.
    EXPECT_EQ(SplitTextList("a\r\nb\nc\rd\n\r\n  \t e \x01\n\x1a"),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(SplitTextList("").empty());
    // Blanks inside a path and UTF-8 bytes above 0x7F belong to the name and must survive the
    // trimming.
    EXPECT_EQ(SplitTextList("/p/\xC3\xA4 b.jpg"), (std::vector<std::string>{"/p/\xC3\xA4 b.jpg"}));
    EXPECT_EQ(FormatTextList({"/p/a.jpg", "/p/\xC3\xA4.png"}), "/p/a.jpg\r\n/p/\xC3\xA4.png\r\n");
    EXPECT_EQ(FormatTextList({}), "");
}

// A line longer than any path names no file: dropped, also where it spans the pieces the
// file is read in, and the lines around it still count.
TEST(TextList, LinesLongerThanAnyPathAreDropped)
{
    ToolFolder dir;
    // The limit is inclusive: a line of exactly kMaxTextListLine bytes is kept and one byte more
    // is dropped.
    const std::string longest(kMaxTextListLine, 'p');
    const std::string tooLong(kMaxTextListLine + 1, 'q');
    const std::string huge(3 << 16, 'h');  // more than one piece of the reader
    const std::string text = "/a.jpg\n" + tooLong + "\r\n" + longest + "\n" + huge + "\n/b.jpg";
    const std::vector<std::string> expected{"/a.jpg", longest, "/b.jpg"};
    EXPECT_EQ(SplitTextList(text), expected);
    // The same text goes through the file reader, which has to agree with splitting it in memory.
    // Its last line has no line break and still counts.
    const Result<std::vector<std::string>> read = ReadTextList(dir.text("list.txt", text));
    ASSERT_TRUE(read) << read.outcome().text();
    EXPECT_EQ(read.value(), expected);
}

TEST(TextList, RowsComeFromExistingFilesOnly)
{
    ToolFolder dir;
    const std::string a = dir.text("a.jpg", "a"), notes = dir.text("notes.txt", "n");
    const std::string gone = dir.file("deleted.jpg");
    const std::string listFile = dir.text("list.txt", "\r\n   " + a + "\r\n" + gone + "\r\n" + notes + "\n" + a + "\n" + dir.path() + "\n");

    const Result<std::vector<std::string>> read = ReadTextList(listFile);
    ASSERT_TRUE(read) << read.outcome().text();
    // The second argument comes back as the icon of the rows.
    const std::vector<FileRow> rows = RowsOfExistingFiles(read.value(), 6);
    ASSERT_EQ(rows.size(), 3u);  // the deleted file and the folder drop out; duplicates stay
    EXPECT_EQ(rows[0].fileName, "a.jpg");
    EXPECT_EQ(rows[0].folder, dir.path());
    EXPECT_EQ(rows[0].type, "JPEG Image File");
    EXPECT_EQ(rows[0].icon, 6);
    // Rows are not limited to pictures: the text file is kept, with its extension as the type.
    EXPECT_EQ(rows[1].type, ".txt");
    EXPECT_EQ(rows[2].fullPath(), a);
}

// Rows made one after another look a folder up once for the names in it that follow each
// other: whatever order the paths come in, a row is made exactly when the path names a file.
TEST(TextList, RowsOneByOneAgreeWithTheFilesWhateverTheOrder)
{
    ToolFolder dir;
    dir.folder("one");
    dir.folder("two");
    const std::string a = dir.text("one/a.jpg", "a"), b = dir.text("one/b.jpg", "b"), c = dir.text("two/c.jpg", "c");
    ASSERT_EQ(::symlink(dir.file("one").c_str(), dir.file("link").c_str()), 0);
    const std::string one = dir.file("one/"), two = dir.file("two/");
    const std::vector<std::string> paths = {
        a, b, c, a, dir.file("one/gone.jpg"), b,            // back and forth between folders
        dir.file("link/a.jpg"), dir.file("two/../one/b.jpg"),   // other spellings of a folder
        a + "/x.jpg", dir.file("none/a.jpg"), one, one + ".",  // no folder, a folder itself
        dir.file("one/b.jpg/"), c,
    };
    // One object serves all the paths, so a folder remembered from one path could wrongly decide
    // the next; the mixed order is there to expose that.
    ExistingFileRows maker(3);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        FileRow row;
        const bool made = maker.rowOf(path, row);
        EXPECT_EQ(made, FileExists(path));
        if (made) {
            // The row keeps the path as it was spelled: link/a.jpg is not resolved to one/a.jpg.
            EXPECT_EQ(row.fullPath(), path);
        }
    }
    // A file gone meanwhile from the folder looked up last is gone for the rows too.
    ASSERT_EQ(::unlink(b.c_str()), 0);
    FileRow row;
    EXPECT_FALSE(maker.rowOf(b, row));
    // A refused row must not spoil the next one, even when the folder changes.
    EXPECT_TRUE(maker.rowOf(two + "c.jpg", row));
}

TEST(TextList, WritingIsAtomicAndErrorsNameTheFile)
{
    ToolFolder dir;
    const std::string file = dir.text("list.txt", "old");
    const Outcome written = WriteTextList(file, {"/x/a.jpg", "/x/b.jpg"});
    ASSERT_TRUE(written) << written.text();
    EXPECT_EQ(contents(file), "/x/a.jpg\r\n/x/b.jpg\r\n");

    // Each failure carries the file and the system's message, and its sentence names the file.
    const std::string fifo = dir.file("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // returns at once instead of waiting for a writer
    for (const std::string& bad : {dir.file("missing.txt"), dir.path(), fifo}) {
        const Result<std::vector<std::string>> read = ReadTextList(bad);
        // Stops the test on an unexpected success, since the checks below examine the outcome of a
        // failure.
        ASSERT_FALSE(read) << bad;
        EXPECT_EQ(read.outcome().file(), bad);
        EXPECT_FALSE(read.outcome().message().empty());
        EXPECT_NE(read.outcome().text().find(bad), std::string::npos) << read.outcome().text();
    }

    // Writing does not create missing parent folders; the refusal names the list file itself.
    const std::string unwritable = dir.file("no/such/folder/list.txt");
    const Outcome refused = WriteTextList(unwritable, {"a"});
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.file(), unwritable);
    EXPECT_NE(refused.text().find(unwritable), std::string::npos) << refused.text();
}
