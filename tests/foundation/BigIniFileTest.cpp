/*
 * Pins down how the ini store reads, edits and writes its text, down to single bytes. The tests
 * load a text or build one through the write calls, then compare the lines the store would write
 * or the bytes on disk. Changes stay in memory under the Modified flag until UpdateFile,
 * SetFileName, a WriteString of three empty texts or the destructor writes them; stores therefore
 * sit in a block of their own where the file is read afterwards. A store with an empty file name
 * works in memory alone. Options have to be set before SetFileName, because they act while the
 * file is loaded.
 */
#include "foundation/BigIniFile.h"
#include "support/FileBytes.h"
#include "foundation/TextUtils.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalmora;

namespace {

using test::readBytes;
using test::writeBytes;

// The source folder comes from the environment. With KALMORA_SOURCE_DIR unset the path starts at
// /tests, so the tests that compare with golden files need the variable.
std::string goldenPath(const std::string& name)
{
    return qgetenv("KALMORA_SOURCE_DIR").toStdString() + "/tests/foundation/data/ini/" + name;
}

// What the store would write, one element per line, joined by '|'.
std::string text(TBigIniFile& ini)
{
    std::vector<std::string> lines;
    // The store ends a section with an empty line, which shows up as a second bar: a section S
    // with the line a=1 gives "[S]|a=1||".
    ini.GetStrings(lines);
    std::string s;
    for (const auto& l : lines)
        s += l + "|";
    return s;
}

// Counts from 0: three entries with the prefix "e" are e0, e1 and e2.
std::vector<std::string> numbered(size_t n, const std::string& prefix)
{
    std::vector<std::string> list;
    for (size_t i = 0; i < n; ++i)
        list.push_back(prefix + std::to_string(i));
    return list;
}

class BigIniFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // A store over `bytes`, read with the given options.
    std::unique_ptr<TBigIniFile> loaded(const std::string& bytes, void (*options)(TBigIniFile&) = nullptr)
    {
        // Calls within a test share this name. A changed store also writes it back when destroyed,
        // so the text is laid down anew for each load.
        writeBytes(path("in.ini"), bytes);
        // Starts without a file, so that the options are in place before SetFileName loads the
        // text.
        auto ini = std::make_unique<TBigIniFile>("");
        if (options)
            options(*ini);
        ini->SetFileName(path("in.ini"));
        return ini;
    }
    // Hidden files count too, because a temporary file left behind would start with a dot.
    size_t filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(); }

    QTemporaryDir dir;
};

} // namespace

// ---- Loading

TEST_F(BigIniFileTest, LoadingRules)
{
    // A text with a NUL needs its length spelled out, or the string would end there: "[S]", CR LF,
    // "a=", the NUL and "b" make 9 bytes. In the duplicate case B has no lines and the later "[a]"
    // matches "[A]" without regard to case, so just A with k=1 is left.
    struct Case {
        const char* what;
        std::string input;
        std::string expected;  // GetStrings joined by '|'
    } const cases[] = {
        {"CR LF, LF and lone CR all end lines", "[S]\na=1\rb=2\r\nc=3", "[S]|a=1|b=2|c=3||"},
        {"Ctrl-Z ends the text", std::string("[S]\r\na=1\x1A\r\nb=2\r\n[T]\r\nc=3", 24), "[S]|a=1||"},
        {"content before the first header and empty lines vanish", "junk=1\r\n\r\n[S]\r\n\r\n\r\na=1\r\n", "[S]|a=1||"},
        {"blanks inside brackets belong to the name", "[ A ]\r\nx=1", "[ A ]|x=1||"},
        {"a header followed by a blank is content", "[S]\r\n[B] \r\nx", "[S]|[B] |x||"},
        {"an empty name is a name", "[]\r\n=v", "[]|=v||"},
        {"a lone bracket is content", "[S]\r\n[\r\n]", "[S]|[|]||"},
        {"a UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF[S]\r\na=1", "[S]|a=1||"},
        {"a byte-order mark elsewhere is content", "[S]\r\n\xEF\xBB\xBF" "a=1", "[S]|\xEF\xBB\xBF" "a=1||"},
        {"later duplicate sections are dropped, lines not merged", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\nz=3", "[A]|k=1||"},
        {"sections without lines are not written", "[E]\r\n[S]\r\na=1\r\n[F]", "[S]|a=1||"},
        {"NUL bytes are kept", std::string("[S]\r\na=\0b", 9), std::string("[S]|a=\0b||", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(*loaded(c.input)), c.expected);
    }
}

TEST_F(BigIniFileTest, LongLinesAreCutTo255Bytes)
{
    const std::string value(300, 'v');
    auto ini = loaded("[S]\r\nk=" + value + "\r\nnext=1\r\n[" + std::string(298, 'h') + "]\r\n");
    // The limit holds for the whole line: "k=" takes 2 of the 255 bytes and leaves 253 for the
    // value.
    EXPECT_EQ(ini->ReadString("S", "k", ""), value.substr(0, 253));
    // The tail of a cut line is dropped, not taken for a line of its own.
    EXPECT_EQ(ini->ReadString("S", "next", ""), "1");
    // The cut header lost its closing bracket and became a content line.
    std::vector<std::string> lines;
    ini->ReadSectionValues("S", lines);
    ASSERT_EQ(lines.size(), 3u);
    // The header had 300 bytes; the first 255 are the bracket and 254 letters.
    EXPECT_EQ(lines[2], "[" + std::string(254, 'h'));
}

// The file is read through a buffer of FBufferSize bytes; lines cut by a chunk end
// (a CR LF split in two, a long line, the byte-order mark) must come out the same.
TEST_F(BigIniFileTest, BufferSizeDoesNotChangeWhatIsRead)
{
    // Mixes line ends, two overlong lines, a leading byte-order mark and a Ctrl-Z, after which
    // section D must not appear.
    const std::string input = "\xEF\xBB\xBF[A]\r\nk=1\r\n\r\n[B]\rx=" + std::string(300, 'x') + "\ry=2\n\r\n[C]\r\n"
                              + std::string(270, 'c') + "\r\nz=3\r\n\x1A[D]\r\nd=4\r\n";
    writeBytes(path("chunks.ini"), input);
    TBigIniFile whole("");
    // Bigger than the input, so this store reads it in one piece and gives the text the others are
    // held against.
    whole.FBufferSize = 1 << 20;
    whole.SetFileName(path("chunks.ini"));
    const std::string expected = text(whole);
    // "x=" leaves 253 of the 300 letters, while the line without a key keeps 255 of its 270.
    EXPECT_EQ(expected, "[A]|k=1||[B]|x=" + std::string(253, 'x') + "|y=2||[C]|" + std::string(255, 'c') + "|z=3||");
    // Size 1 splits each CR LF and the byte-order mark, 254 to 256 lie around the line limit, and
    // 0 and -1 must still read the whole file.
    for (const int32_t size : {1, 2, 3, 4, 5, 7, 16, 254, 255, 256, 0, -1}) {
        SCOPED_TRACE(size);
        TBigIniFile ini("");
        ini.FBufferSize = size;
        ini.SetFileName(path("chunks.ini"));
        EXPECT_EQ(text(ini), expected);
    }
}

TEST_F(BigIniFileTest, ParseOptionsActInOrder)
{
    // Quotes go when both ends carry the same kind and a key stands before the "=": k='v' gives
    // k=v, while k='v" and ="v" stay as they are. Likewise, trimming leaves the blank in "= x",
    // where no key comes first.
    struct Case {
        const char* line;
        unsigned options;  // 1 comments, 2 no-equals, 4 trim around "=", 8 quotes, 16 trailing
        const char* expected;  // nullptr: the line is skipped
    } const cases[] = {
        {"k \t= \tv ", 4, "k=v "},
        {" =x", 4, "=x"},
        {"= x", 4, "= x"},
        {"k=\"v\"", 8, "k=v"},
        {"k='v'", 8, "k=v"},
        {"k='v\"", 8, "k='v\""},
        {"k=\"\"", 8, "k="},
        {"k=\"", 8, "k=\""},
        {"=\"v\"", 8, "=\"v\""},
        {"k=v \t\x01", 16, "k=v"},
        {"k=\"v\" ", 8 | 16, "k=\"v\""},  // quotes are looked at before the trailing blank goes
        {"k = \"v\"", 4 | 8, "k=v"},
        {"noequals", 2, nullptr},
        {"noequals", 0, "noequals"},
        {";k=v", 1, nullptr},
        {";k=v", 0, ";k=v"},
        {"   ", 16 | 2, nullptr},
        {"   ", 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " options " + std::to_string(c.options));
        writeBytes(path("in.ini"), std::string("[S]\r\n") + c.line + "\r\n");
        // Built without a file, since the options have to be set before the line is read.
        TBigIniFile ini("");
        ini.FSkipComments = c.options & 1;
        ini.FSkipNoEquals = c.options & 2;
        ini.FTrimAroundEquals = c.options & 4;
        ini.FStripQuotes = c.options & 8;
        ini.FTrimTrailing = c.options & 16;
        ini.SetFileName(path("in.ini"));
        std::vector<std::string> lines;
        ini.ReadSectionValues("S", lines);
        // Skipped and empty are different results. Three blanks with option 16 are trimmed to an
        // empty line that stays in the section; with option 2 added the line has no "=" and is
        // gone.
        if (c.expected)
            EXPECT_EQ(lines, std::vector<std::string>{c.expected});
        else
            EXPECT_TRUE(lines.empty());
    }
}

TEST_F(BigIniFileTest, DuplicateSectionsStayInTheFileUntilTheNextWrite)
{
    const std::string original = "[A]\r\nk=1\r\n[a]\r\nk=2\r\n";
    writeBytes(path("dup.ini"), original);
    {
        TBigIniFile ini(path("dup.ini"));
        EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
        // Dropping the duplicate on loading does not count as a change, so the destructor leaves
        // the file alone.
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(readBytes(path("dup.ini")), original);
    {
        TBigIniFile ini(path("dup.ini"));
        // One real change makes the destructor write the whole store, and the section dropped on
        // loading vanishes from the file with it.
        ini.WriteString("A", "n", "2");
    }
    EXPECT_EQ(readBytes(path("dup.ini")), "[A]\r\nk=1\r\nn=2\r\n\r\n");
}

TEST_F(BigIniFileTest, DuplicateResolverCanKeepTheLaterSection)
{
    writeBytes(path("dup.ini"), "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n[A]\r\nk=3\r\n");
    std::vector<std::string> calls;
    TBigIniFile ini("");
    ini.FOnDuplicateSection = [&](const std::string& name, const std::vector<std::string>& earlier,
                                  const std::vector<std::string>& later) {
        calls.push_back(name + ":" + earlier.at(0) + ">" + later.at(0));
        // First A (k=1) meets a (k=2): the answer is false, so A goes and a stays. Then a (k=2)
        // meets the last A (k=3): the answer is true, so the earlier one stays and k reads 2.
        return later.at(0) != "k=2";  // false: the earlier one goes
    };
    ini.SetFileName(path("dup.ini"));
    EXPECT_EQ(calls, (std::vector<std::string>{"A:k=1>k=2", "a:k=2>k=3"}));
    std::vector<std::string> names;
    ini.ReadSections(names);
    // The section that stays keeps its own place and spelling, hence "a" after B.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a"}));
    EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
}

// ---- Reading

TEST_F(BigIniFileTest, ReadStringFindsKeysWithoutRegardToCase)
{
    auto ini = loaded("[Header]\r\nTitle=Beach\r\nEmpty=\r\nnoequals\r\nk=first\r\nK=second\r\n");
    EXPECT_EQ(ini->ReadString("header", "TITLE", "def"), "Beach");
    // A key with an empty value exists, so the default is not used.
    EXPECT_EQ(ini->ReadString("HEADER", "empty", "def"), "");
    // A line without "=" has no key and cannot be found by its text.
    EXPECT_EQ(ini->ReadString("Header", "noequals", "def"), "def");
    EXPECT_EQ(ini->ReadString("Header", "k", "def"), "first");
    EXPECT_EQ(ini->ReadString("Header", "missing", "def"), "def");
    EXPECT_EQ(ini->ReadString("Other", "Title", "def"), "def");
    // The key ends at the first "=", so a name that contains one matches nothing.
    EXPECT_EQ(ini->ReadString("Header", "Title=Beach", "def"), "def");
}

// Sections past a few lines answer through an index; the first line of a key still wins.
TEST_F(BigIniFileTest, FirstLineWinsInBigSections)
{
    std::string file = "[S]\r\n1=a\r\nk=first\r\n";
    // Filler that makes the section long enough for the index.
    for (int i = 0; i < 30; ++i)
        file += "f" + std::to_string(i) + "=x\r\n";
    file += "1=b\r\nK=second\r\n01=c\r\n99999=far\r\n99999=later\r\n";
    auto ini = loaded(file);
    // A few rounds: the first lookups after a change scan, later ones use the index.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ini->ReadString("S", "1", ""), "a");
        EXPECT_EQ(ini->ReadString("S", "K", ""), "first");
        // Keys are compared as text, so 01 is another key than 1.
        EXPECT_EQ(ini->ReadString("S", "01", ""), "c");
        EXPECT_EQ(ini->ReadString("S", "99999", ""), "far");
    }
    // Each call removes the first line of its key, and the later duplicate must then answer in its
    // place. An index still pointing at the old line would show here.
    ini->DeleteKey("S", "1");
    ini->DeleteKey("S", "k");
    ini->DeleteKey("S", "99999");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ini->ReadString("S", "1", ""), "b");
        EXPECT_EQ(ini->ReadString("S", "k", ""), "second");
        EXPECT_EQ(ini->ReadString("S", "99999", ""), "later");
    }
    ini->WriteString("S", "2", "new");
    ini->WriteString("S", "1", "B");
    EXPECT_EQ(ini->ReadString("S", "2", ""), "new");
    std::vector<std::string> lines;
    ini->ReadSectionValues("S", lines);
    // With 1=a and k=first gone, f0 to f29 fill the places 0 to 29 and the second line of key 1
    // stands at 30. It is replaced there, while the new key 2 goes to the end.
    EXPECT_EQ(lines[30], "1=B");
    EXPECT_EQ(lines.back(), "2=new");
}

TEST_F(BigIniFileTest, ReadIntegerAndReadBool)
{
    // The whole text has to be a number within 32 signed bits, or the default 99 comes back.
    // Hexadecimal needs the 0x prefix and stops at 0x7FFFFFFF, and leading zeros do not make 007
    // octal.
    const std::pair<const char*, int32_t> integers[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"-7", -7}, {"+5", 5}, {"0", 0}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"0x7FFFFFFF", 2147483647},
        {"12abc", 99}, {"", 99}, {"4294967296", 99}, {"2147483648", 99}, {"-2147483649", 99},
        {"0x", 99}, {"0x80000000", 99}, {"0xG", 99}, {" 5", 99}, {"5 ", 99}, {"-", 99}, {"$1F", 99},
    };
    TBigIniFile ini("");
    for (const auto& [value, expected] : integers) {
        SCOPED_TRACE(value);
        ini.WriteString("N", "k", value);
        EXPECT_EQ(ini.ReadInteger("N", "k", 99), expected);
    }
    EXPECT_EQ(ini.ReadInteger("N", "missing", 99), 99);

    // Each entry holds the value, the default and the expected result. A number other than 0 is
    // true; a word is no number, so even "true" gives just the default.
    const std::tuple<const char*, bool, bool> bools[] = {
        {"1", false, true}, {"2", false, true}, {"-1", false, true}, {"0", true, false},
        {"true", false, false}, {"true", true, true}, {"yes", true, true},
    };
    for (const auto& [value, def, expected] : bools) {
        SCOPED_TRACE(value);
        ini.WriteString("B", "k", value);
        EXPECT_EQ(ini.ReadBool("B", "k", def), expected);
    }
    ini.WriteBool("B", "t", true);
    ini.WriteBool("B", "f", false);
    ini.WriteInteger("B", "n", -120);
    EXPECT_EQ(ini.ReadString("B", "t", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "f", ""), "0");
    EXPECT_EQ(ini.ReadString("B", "n", ""), "-120");
}

TEST_F(BigIniFileTest, SectionListings)
{
    auto ini = loaded("[S]\r\na=1\r\nnoequals\r\n=v\r\n[T]\r\nb=2\r\n");
    // Writing and then deleting its one key leaves a section that exists but has no lines.
    ini->WriteString("Empty", "k", "v");
    ini->DeleteKey("empty", "K");

    std::vector<std::string> list{"kept"};
    ini->ReadSection("s", list);
    // ReadSection appends to the list. Both "noequals" and "=v" have an empty key name, hence the
    // two empty entries.
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "a", "", ""}));
    ini->ReadSectionValues("S", list);
    // The four entries from before and the three lines of S.
    EXPECT_EQ(list.size(), 7u);
    EXPECT_EQ(list.back(), "=v");
    ini->ReadSection("missing", list);
    ini->ReadSectionValues("missing", list);
    // A missing section adds nothing and clears nothing.
    EXPECT_EQ(list.size(), 7u);

    // ReadSections replaces the list and names sections without lines too; those are not written.
    ini->ReadSections(list);
    EXPECT_EQ(list, (std::vector<std::string>{"S", "T", "Empty"}));
    EXPECT_EQ(text(*ini), "[S]|a=1|noequals|=v||[T]|b=2||");
    list = {"kept"};
    ini->GetStrings(list);
    // Unlike ReadSections, GetStrings leaves what the list already holds.
    EXPECT_EQ(list.front(), "kept");
}

// ---- Writing

TEST_F(BigIniFileTest, WriteStringAppendsReplacesAndKeepsTheFlag)
{
    auto ini = loaded("[S]\r\nKey=old\r\nother=1\r\n");
    EXPECT_FALSE(ini->Modified());
    ini->WriteString("s", "Key", "old");  // same bytes: no change
    EXPECT_FALSE(ini->Modified());
    ini->WriteString("s", "KEY", "old");  // same key, other spelling: a change
    EXPECT_TRUE(ini->Modified());
    ini->WriteString("S", "new", "n");
    ini->WriteString("New Section", "k", "v");
    // The changed key keeps its place but takes the new spelling; new keys and new sections go to
    // the end.
    EXPECT_EQ(text(*ini), "[S]|KEY=old|other=1|new=n||[New Section]|k=v||");

    ini->WriteString("S", "long", std::string(300, 'x'));
    // "long=" takes 5 of the 255 bytes, so 250 letters are left.
    EXPECT_EQ(ini->ReadString("S", "long", ""), std::string(250, 'x'));
    const std::string longKey(255, 'k');
    ini->WriteString("S", longKey, "v");  // the line is the key alone: no "=", never found
    EXPECT_EQ(ini->ReadString("S", longKey, "def"), "def");
}

TEST_F(BigIniFileTest, LineEndsAndCtrlZInTextsCannotSplitTheFile)
{
    // File names may hold any byte but '/': a line end or Ctrl-Z written as is would
    // start a new line, or a new section, or end the text when the file is read back.
    const std::string file = path("breaks.ini");
    {
        TBigIniFile ini(file);
        ini.WriteList("Cat_A", {std::string("/p/z\x1A.jpg"), "/p/evil\n[Cat_A]\nCount=0.jpg", "/p/b.jpg"});
        ini.WriteString("S", "k", "a\r\nb");
        ini.WriteString("T\n[X]", "key\rY", "v");
        // Before the file is written the full names, breaks included, still find the value.
        EXPECT_EQ(ini.ReadString("T\n[X]", "key\rY", "def"), "v");
    }
    TBigIniFile back(file);
    std::vector<std::string> list;
    back.ReadList("Cat_A", list, "");
    // Each text ends at its first line end or Ctrl-Z. The second entry thus brings no section and
    // no Count=0 of its own, and the list still has three entries.
    EXPECT_EQ(list, (std::vector<std::string>{"/p/z", "/p/evil", "/p/b.jpg"}));
    EXPECT_EQ(back.ReadString("S", "k", "def"), "a");
    // The names of section and key are cut in the same way, to T and key.
    EXPECT_EQ(back.ReadString("T", "key", "def"), "v");
    std::vector<std::string> sections;
    back.ReadSections(sections);
    EXPECT_EQ(sections, (std::vector<std::string>{"Cat_A", "S", "T"}));
}

TEST_F(BigIniFileTest, WriteStringWithAnEmptyKey)
{
    TBigIniFile ini(path("k.ini"));
    ini.WriteString("A", "k", "1");
    ini.WriteString("B", "k", "2");
    ini.WriteString("a", "", "ignored");  // erases the section
    EXPECT_EQ(text(ini), "[B]|k=2||");
    // The erasing so far is in memory; nothing has reached the disk.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("k.ini"))));
    // Three empty texts ask for a write at once, which also clears the flag.
    ini.WriteString("", "", "");  // writes the file
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(readBytes(path("k.ini")), "[B]\r\nk=2\r\n\r\n");
    ini.WriteString("", "", "x");  // erases the (missing) section named ""
    // Erasing a section that does not exist is no change.
    EXPECT_FALSE(ini.Modified());
}

TEST_F(BigIniFileTest, EraseSectionAndDeleteKey)
{
    auto ini = loaded("[A]\r\nk=1\r\nk=2\r\n[B]\r\nx=1\r\n[C]\r\ny=1\r\n");
    ini->DeleteKey("A", "missing");
    ini->DeleteKey("missing", "k");
    ini->EraseSection("missing");
    // None of the three calls found its target, so there is nothing to write.
    EXPECT_FALSE(ini->Modified());
    ini->DeleteKey("a", "K");
    EXPECT_TRUE(ini->Modified());
    // Just the first line of the key was deleted, and the second one answers now.
    EXPECT_EQ(ini->ReadString("A", "k", ""), "2");
    ini->ReadString("C", "y", "");  // the key search now starts at the last section
    ini->EraseSection("c");
    // The section remembered by the last search is gone by now and the list has become shorter,
    // yet the next lookup must still find A.
    ini->EraseSection("B");
    EXPECT_EQ(ini->ReadString("A", "k", ""), "2");
    EXPECT_EQ(text(*ini), "[A]|k=2||");
}

// ---- Lists

TEST_F(BigIniFileTest, WriteListKeyOrderAndReadList)
{
    TBigIniFile ini("");
    ini.WriteList("L", {"a", "b"});
    ini.WriteString("L", "Subject", "s");
    EXPECT_EQ(text(ini), "[L]|Count=2|1=a|2=b|Subject=s||");
    ini.WriteList("L", {"a", "b", "c"});
    // Count is changed in place, the old numbered lines go and the new ones are put at the end.
    // That is how Subject moves ahead of them.
    EXPECT_EQ(text(ini), "[L]|Count=3|Subject=s|1=a|2=b|3=c||");

    std::vector<std::string> list{"kept"};
    ini.ReadList("l", list, "def");
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "a", "b", "c"}));
    // The count now promises more than the three stored entries; the missing numbers 4 and 5 come
    // back as the default.
    ini.WriteString("L", "Count", "5");
    list.clear();
    ini.ReadList("L", list, "def");
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c", "def", "def"}));

    ini.WriteList("L", {});
    EXPECT_EQ(text(ini), "[L]|Count=0|Subject=s||");
    list.clear();
    ini.ReadList("L", list, "def");
    EXPECT_TRUE(list.empty());
    ini.WriteString("L", "Count", "-3");
    // A negative count reads as an empty list.
    ini.ReadList("L", list, "def");
    ini.ReadList("Missing", list, "def");
    EXPECT_TRUE(list.empty());

    ini.WriteList("L", {std::string(300, 'e')});
    // "1=" takes 2 of the 255 bytes.
    EXPECT_EQ(ini.ReadString("L", "1", ""), std::string(253, 'e'));
}

TEST_F(BigIniFileTest, ADamagedCountNeitherFloodsNorStrandsTheList)
{
    TBigIniFile ini("");
    ini.WriteString("L", "Count", "2000000000");
    ini.WriteString("L", "1", "a");
    ini.WriteString("L", "1500000000", "far");
    std::vector<std::string> list;
    ini.ReadList("L", list, "def");  // at most one entry per line of the section
    // The section has three lines, so three numbers are asked for: 1 is there, 2 and 3 give the
    // default. The entry at 1500000000 lies beyond that.
    EXPECT_EQ(list, (std::vector<std::string>{"a", "def", "def"}));
    ini.WriteList("L", {"p"});       // every old numbered key goes, however far
    EXPECT_EQ(text(ini), "[L]|Count=1|1=p||");
}

TEST_F(BigIniFileTest, StoringAnUnchangedListWritesNothing)
{
    const std::vector<std::string> list = numbered(50, "/home/u/pictures/p");
    {
        TBigIniFile ini(path("list.ini"));
        ini.WriteString("L", "Subject", "s");
        ini.WriteList("L", list);
    }
    // Another program changes the file; storing the same list must not overwrite it.
    writeBytes(path("list.ini"), readBytes(path("list.ini")) + "[Extra]\r\nx=1\r\n\r\n");
    const std::string onDisk = readBytes(path("list.ini"));
    {
        // This store has loaded the added section as well; the list it is given equals the one in
        // the file.
        TBigIniFile ini(path("list.ini"));
        ini.WriteList("L", list);
        // Storing it a second time must not raise the flag either.
        ini.WriteList("L", list);
        EXPECT_FALSE(ini.Modified());
        ini.UpdateFile();
    }
    EXPECT_EQ(readBytes(path("list.ini")), onDisk);

    TBigIniFile ini(path("list.ini"));
    std::vector<std::string> changed = list;
    // One differing entry out of fifty is enough to count as a change.
    changed[7] = "other";
    ini.WriteList("L", changed);
    EXPECT_TRUE(ini.Modified());
}

// WriteList works on whole lines at once; it must give the lines and the flag of the
// step-by-step form built from DeleteKey and WriteString, including odd sections.
TEST_F(BigIniFileTest, WriteListMatchesTheStepByStepForm)
{
    // An odd section on purpose: a second line for key 1, the lookalike 01, a 3 without "=", a 7
    // beyond the count of 4 and a second Count in capitals.
    const std::string start =
        "[L]\r\nCount=4\r\n1=a\r\nx=keep\r\n2=b\r\n1=dup\r\n01=lead\r\n3\r\n4=d\r\n7=beyond\r\nCOUNT=second\r\n";
    const std::vector<std::vector<std::string>> lists = {
        {}, {"a"}, {"a", "b"}, {"dup", "b", "c", "d"}, numbered(30, "e"), {"a", "b", "c", "d", "e", "f", "g", "h"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.size());
        auto fast = loaded(start);
        auto steps = loaded(start);
        fast->WriteList("L", list);

        std::vector<std::string> before, after;
        steps->ReadSectionValues("L", before);
        // Read before Count is overwritten, because it tells how many old keys have to go. Here it
        // is 4, so 7=beyond is not deleted, though a list of seven or more entries replaces it in
        // place.
        const int32_t old = steps->ReadInteger("L", "Count", 0);
        steps->WriteInteger("L", "Count", int32_t(list.size()));
        // Taken here because the deletes below raise the flag even if the same lines are written
        // back afterwards.
        const bool m = steps->Modified();
        // Removes one line per number: 1=a goes and 1=dup stays. An empty list leaves it there,
        // and a longer one overwrites it with its first entry.
        for (int32_t i = 1; i <= old; ++i)
            steps->DeleteKey("L", std::to_string(i));
        for (size_t i = 0; i < list.size(); ++i)
            steps->WriteString("L", std::to_string(i + 1), list[i]);
        steps->ReadSectionValues("L", after);

        EXPECT_EQ(text(*fast), text(*steps));
        // WriteList must raise the flag exactly if Count was changed or the lines came out
        // different.
        EXPECT_EQ(fast->Modified(), m || after != before);
        std::vector<std::string> a, b;
        fast->ReadList("L", a, "?");
        steps->ReadList("L", b, "?");
        EXPECT_EQ(a, b);
    }
}

// Big sections answer through an index; it must agree with a plain scan after any edit.
TEST_F(BigIniFileTest, IndexedLookupsAgreeWithAScan)
{
    // A fixed seed, so that a failing step comes back on the next run.
    std::mt19937 rng(7);
    // Contains pairs that differ in case, in UTF-8 as well. With a number appended, different
    // parts can also give one key: "1" with 2 and the empty text with 12 are both 12.
    const std::vector<std::string> keys = {"a", "A", "b", "\xC3\x84pfel", "\xC3\xA4PFEL", "1", "2", "0", "Count", "", "x y"};
    TBigIniFile ini("");
    std::vector<std::string> model;  // the section's lines, kept by hand
    const auto keyOf = [](const std::string& line, std::string& key) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return false;
        key = line.substr(0, eq);
        return true;
    };
    // The plain search the index is held against: the first line whose key matches without regard
    // to case, or -1.
    const auto scan = [&](const std::string& key) -> int {
        std::string k;
        for (size_t i = 0; i < model.size(); ++i)
            if (keyOf(model[i], k) && SameText(k, key))
                return int(i);
        return -1;
    };
    // The 200 writes go to 20 names, so later rounds meet sections that already exist.
    for (int i = 0; i < 200; ++i)
        ini.WriteString("Other" + std::to_string(i % 20), "k", "v");  // many sections: indexed too
    for (int step = 0; step < 3000; ++step) {
        const std::string key = keys[rng() % keys.size()] + std::to_string(rng() % 40);
        const std::string value = std::to_string(step);
        // Looked up before the edit, so that store and model change the same line.
        const int found = scan(key);
        switch (rng() % 4) {
        case 0:
        case 1:
            // Two of the four cases write and one deletes, so the section grows well past the size
            // where the index matters.
            ini.WriteString("Big", key, value);
            if (found < 0)
                model.push_back(key + "=" + value);
            else
                model[size_t(found)] = key + "=" + value;
            break;
        case 2:
            ini.DeleteKey("big", key);
            if (found >= 0)
                model.erase(model.begin() + found);
            break;
        default:
            // The stored key may be spelled differently but has the same number of bytes, so the
            // value starts right after it and the "=".
            EXPECT_EQ(ini.ReadString("BIG", key, "none"), found < 0 ? "none" : model[size_t(found)].substr(key.size() + 1));
        }
    }
    std::vector<std::string> lines;
    ini.ReadSectionValues("Big", lines);
    // Comparing whole lines also checks order and spelling, which the single lookups do not show.
    EXPECT_EQ(lines, model);
    EXPECT_GT(model.size(), 100u);

    // Takes eight sections, 3 to 10, out of the middle, so the places of the later ones shift.
    for (int i = 3; i < 11; ++i)
        ini.EraseSection("other" + std::to_string(i));
    // Goes from the last section to the first, against the order in which they are stored.
    for (int i = 19; i >= 0; --i)
        EXPECT_EQ(ini.ReadString("OTHER" + std::to_string(i), "K", "none"), i >= 3 && i < 11 ? "none" : "v");
}

// ---- Colours

TEST_F(BigIniFileTest, Colours)
{
    TBigIniFile ini("");
    ini.WriteColor("C", "named", QColor(Qt::red));
    ini.WriteColor("C", "plain", QColor(1, 2, 3));
    ini.WriteColor("C", "alpha", QColor(1, 2, 3, 4));
    // A colour with a known name is written by that name, others as "$" and eight hexadecimal
    // digits.
    EXPECT_EQ(ini.ReadString("C", "named", ""), "red");
    EXPECT_EQ(ini.ReadString("C", "plain", ""), "$FF010203");
    // The digits run alpha, red, green, blue: alpha 4 comes first as 04.
    EXPECT_EQ(ini.ReadString("C", "alpha", ""), "$04010203");
    EXPECT_EQ(ini.ReadColor("C", "alpha", Qt::black), QColor(1, 2, 3, 4));

    // Decimal texts stand for the same 32 bits: 4278190335 is FF0000FF in hexadecimal, and
    // -16776961 is that number less 4294967296. Both are opaque blue.
    const std::pair<const char*, QColor> texts[] = {
        {"Red", QColor(Qt::red)}, {"darkSlateGray", QColor("darkslategray")}, {"$FF010203", QColor(1, 2, 3)},
        {"$ff0000ff", QColor(0, 0, 255)}, {"4278190335", QColor(0, 0, 255)}, {"-16776961", QColor(0, 0, 255)},
    };
    for (const auto& [value, colour] : texts) {
        SCOPED_TRACE(value);
        ini.WriteString("C", "k", value);
        EXPECT_EQ(ini.ReadColor("C", "k", Qt::black).rgba(), colour.rgba());
    }
    EXPECT_EQ(ini.ReadColor("C", "missing", QColor(9, 8, 7)), QColor(9, 8, 7));
    // A missing key gives the default, but a value that is there and cannot be read throws, even
    // an empty one. 4294967296 is one more than 32 bits can hold.
    for (const char* bad : {"nonsense", "", "$", "$1FFFFFFFF", "#ff0000", "4294967296"}) {
        SCOPED_TRACE(bad);
        ini.WriteString("C", "k", bad);
        EXPECT_THROW(ini.ReadColor("C", "k", Qt::black), IniConvertError);
    }
}

// ---- Files

TEST_F(BigIniFileTest, WrittenTextMatchesTheGoldenFile)
{
    {
        // The block ends the store, whose destructor writes the file compared below.
        TBigIniFile ini(path("out.ini"));
        ini.WriteString("Header", "Title", "Beach");
        ini.WriteString("Header", "Empty", "");
        ini.WriteString("Empty Section", "k", "v");
        ini.DeleteKey("Empty Section", "k");
        ini.WriteList("Category 1", {"/home/u/a.jpg", "/home/u/b b.png"});
        ini.WriteInteger("Category 1", "Size", -5);
        // The value ends in a byte that valid UTF-8 never contains, so the comparison has to be
        // one of raw bytes.
        ini.WriteString("Ümlaut", "Schlüssel", "Wert\xFF");
    }
    EXPECT_EQ(readBytes(path("out.ini")), readBytes(goldenPath("written.golden")));
}

TEST_F(BigIniFileTest, MixedInputIsWrittenBackWithCrLf)
{
    // LF and CR line ends, junk before the first header, a duplicate section, a Ctrl-Z tail.
    writeBytes(path("mixed.ini"), readBytes(goldenPath("mixed-input.ini")));
    {
        TBigIniFile ini(path("mixed.ini"));
        // Loading alone would leave the file as it is; this change makes the destructor write it.
        ini.WriteString("Second", "added", "1");
    }
    EXPECT_EQ(readBytes(path("mixed.ini")), readBytes(goldenPath("mixed-expected.golden")));
}

TEST_F(BigIniFileTest, SetFileNameWritesPendingChangesThenLoads)
{
    writeBytes(path("b.ini"), "[B]\r\nk=b\r\n");
    TBigIniFile ini(path("a.ini"));
    ini.WriteString("A", "k", "a");
    // The pending change goes to a.ini first. Loading b.ini then replaces the content, so section
    // A is not carried over.
    ini.SetFileName(path("b.ini"));
    EXPECT_EQ(readBytes(path("a.ini")), "[A]\r\nk=a\r\n\r\n");
    EXPECT_EQ(ini.FileName(), path("b.ini"));
    EXPECT_EQ(ini.ReadString("A", "k", "none"), "none");
    EXPECT_EQ(ini.ReadString("B", "k", "none"), "b");
    EXPECT_FALSE(ini.Modified());
    ini.SetFileName("");
    ini.WriteString("x", "k", "v");
    ini.UpdateFile();  // bound to no file: only the flag goes
    EXPECT_FALSE(ini.Modified());
}

TEST_F(BigIniFileTest, ReplacingKeepsPermissionsAndSymbolicLinks)
{
    // The store is opened through the link, and its write has to reach real.ini. Putting the new
    // file in place of link.ini would turn the link into a plain file and leave the old text
    // behind it.
    writeBytes(path("real.ini"), "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(path("real.ini").c_str(), 0640), 0);
    ASSERT_EQ(::symlink(path("real.ini").c_str(), path("link.ini").c_str()), 0);
    {
        TBigIniFile ini(path("link.ini"));
        ini.WriteString("S", "k", "2");
    }
    struct stat st {};
    // lstat() looks at the link itself, stat() below at the file it leads to.
    ASSERT_EQ(::lstat(path("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(path("real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(readBytes(path("real.ini")), "[S]\r\nk=2\r\n\r\n");
    // The real file and the link.
    EXPECT_EQ(filesInDir(), 2u);  // no temporary file left behind
}

TEST_F(BigIniFileTest, FailedWriteKeepsTheOldFileAndTheFlag)
{
    const std::string original = "[S]\r\nk=1\r\n";
    writeBytes(path("keep.ini"), original);
    TBigIniFile ini(path("keep.ini"));
    ini.WriteString("S", "big", std::string(200, 'x'));

    {
        // The value alone has 200 bytes, so a write under a limit of 16 must fail.
        const test::ScopedFileSizeLimit diskFull(16);
        ASSERT_TRUE(diskFull.ok());
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no exception";
        } catch (const IniFileError& e) {
            // The message carries the system's text for the error, so a user can tell the cause.
            EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos) << e.what();
        }
    }

    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(readBytes(path("keep.ini")), original);
    EXPECT_EQ(filesInDir(), 1u);
    // With the limit lifted the same store writes the same change, which works because the failure
    // kept both lines and flag.
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(readBytes(path("keep.ini")), "[S]\r\nk=1\r\nbig=" + std::string(200, 'x') + "\r\n\r\n");
}

TEST_F(BigIniFileTest, MissingFolderRaisesTheSystemMessage)
{
    {
        // Opening does not fail on a missing folder; just the write does.
        TBigIniFile ini(path("no/such/folder/x.ini"));
        ini.WriteString("S", "k", "v");
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
        }
        EXPECT_TRUE(ini.Modified());
    }  // the destructor's write fails too, silently
}

TEST_F(BigIniFileTest, ReadOnlyFolderKeepsTheOldFile)
{
    // Permissions do not hold root back, so the write would succeed and prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const std::string original = "[S]\r\nk=1\r\n";
    QDir(dir.path()).mkdir("ro");
    writeBytes(path("ro/f.ini"), original);
    // Takes the write permission from the folder, not from the file.
    ASSERT_EQ(::chmod(path("ro").c_str(), 0555), 0);
    {
        TBigIniFile ini(path("ro/f.ini"));
        ini.WriteString("S", "k", "2");
        EXPECT_THROW(ini.UpdateFile(), IniFileError);
        EXPECT_TRUE(ini.Modified());
    }
    // By now the destructor has tried once more, with the folder still read-only. The mode is put
    // back afterwards, as the temporary folder could not be emptied without it.
    EXPECT_EQ(readBytes(path("ro/f.ini")), original);
    ::chmod(path("ro").c_str(), 0755);
}

TEST_F(BigIniFileTest, MissingFileIsEmptyAndAFolderCannotBeRead)
{
    TBigIniFile missing(path("missing.ini"));
    // The entry shows that the list is replaced, not just left alone, when there are no sections.
    std::vector<std::string> names{"x"};
    missing.ReadSections(names);
    EXPECT_TRUE(names.empty());
    // A missing folder reads as an empty store too, without an exception.
    TBigIniFile missingFolder(path("nothere/missing.ini"));

    QDir(dir.path()).mkdir("folder.ini");
    // Something is there but cannot be read as a file, which must not pass for an empty store.
    EXPECT_THROW(TBigIniFile ini(path("folder.ini")), IniFileError);
}

TEST_F(BigIniFileTest, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    // Opening a pipe for reading would block until some writer came; the store must not.
    ASSERT_EQ(::mkfifo(path("Settings.cfg").c_str(), 0600), 0);
    // A plain try block instead of EXPECT_THROW, because the text of the exception is checked as
    // well: it must name the file and the reason.
    try {
        TBigIniFile ini(path("Settings.cfg"));
        ADD_FAILURE() << "no exception";
    } catch (const IniFileError& e) {
        EXPECT_NE(std::string(e.what()).find(path("Settings.cfg")), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
    // A link to the pipe is no way around it.
    ASSERT_EQ(::symlink(path("Settings.cfg").c_str(), path("x.ini").c_str()), 0);
    EXPECT_THROW(TBigIniFile ini(path("x.ini")), IniFileError);
}

TEST_F(BigIniFileTest, UnreadableFileRaisesTheSystemMessage)
{
    // Root could read the file in spite of its mode, and no exception would come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads unreadable files";
    writeBytes(path("secret.ini"), "[S]\r\nk=1\r\n");
    // Without the permission to read, the store must report the error; an empty store in its place
    // could later overwrite the settings.
    ASSERT_EQ(::chmod(path("secret.ini").c_str(), 0), 0);
    try {
        TBigIniFile ini(path("secret.ini"));
        ADD_FAILURE() << "no exception";
    } catch (const IniFileError& e) {
        EXPECT_NE(std::string(e.what()).find(std::strerror(EACCES)), std::string::npos) << e.what();
    }
}
