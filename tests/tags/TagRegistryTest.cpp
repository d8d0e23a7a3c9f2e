/*
 * Pins down how tags are kept in an ini file: the TagRegistry section lists the tag names in
 * order, and a section Tag_<name> lists the paths that carry that tag. The tests write through the
 * tag functions or straight through TBigIniFile, then compare the text on disk or what the readers
 * return. Tag names match without regard to case, paths with regard to it. Missing, unreadable and
 * damaged files, two processes writing at once and renamed pictures have tests of their own.
 */
#include "foundation/BigIniFile.h"
#include "support/TempFiles.h"
#include "support/ScopedEnv.h"
#include "support/WriterProcesses.h"
#include "tags/TagRegistry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace kalmora {
namespace {

TEST(TagRegistry, LookupAgreesWithReadingEveryList)
{
    QTemporaryDir dir;
    TBigIniFile store(dir.path().toStdString() + "/TagRegistry.cfg");
    // "holiday" repeats Holiday in another case: one tag, shown once.
    const std::vector<std::string> registry = {"Holiday", "Cats", "Empty", "holiday"};
    // beach.jpg stands twice in this list, but a tag is named once per file. "Empty" is registered
    // without a section and must add nothing to an answer.
    store.WriteList("Tag_Holiday", {"/p/beach.jpg", "/p/sea.png", "/p/beach.jpg"});
    store.WriteList("Tag_Cats", {"/p/tom.gif", "/p/beach.jpg"});
    TagLookup lookup(store, registry);
    const std::pair<const char*, const char*> cases[] = {
        {"/p/beach.jpg", "Holiday,Cats"},           // first in one list, second in the other
        {"/p/tom.gif", "Cats"},
        {"  /p/sea.png\t", "Holiday"},              // blanks and control characters around the path
        {"/p/BEACH.jpg", ""},                       // paths are case-sensitive here
        {"/p/none.jpg", ""}};
    // Both routes have to agree: the lookup built once for many files, and the function that is
    // given the store on each call. Names come in registry order, hence "Holiday,Cats".
    for (const auto& [path, tags] : cases) {
        EXPECT_EQ(lookup.TagsOfFile(path), tags) << path;
        EXPECT_EQ(TagsOfFile(store, registry, path), tags) << path;
    }
}

TEST(TagRegistry, FileLivesBesideTheSettings)
{
    const test::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/kalmora-tags-test");
    EXPECT_EQ(TagRegistryFile(), "/tmp/kalmora-tags-test/Kalmora/TagRegistry.cfg");
}

using test::crlf;
using test::readFile;
using test::TempFolder;

TEST(TagFile, WorkedExampleOnANewFile)
{
    TempFolder tmp;
    const std::string file = tmp.path("config/Kalmora/TagRegistry.cfg");  // folders missing too
    AddFileToTag(file, "Holiday", "/home/ann/Pictures/beach.jpg");
    AddFileToTag(file, "Cats", "/media/photos/tom.gif");
    // The order of the sections follows from the order of writing. The first call makes
    // Tag_Holiday and then the registry; the second finds the registry in place and lengthens it
    // where it stands, so Tag_Cats comes last.
    EXPECT_EQ(readFile(file), crlf({"[Tag_Holiday]", "Count=1", "1=/home/ann/Pictures/beach.jpg", "",
                                     "[TagRegistry]", "Count=2", "1=Holiday", "2=Cats", "",
                                     "[Tag_Cats]", "Count=1", "1=/media/photos/tom.gif", ""}));
    EXPECT_EQ(LoadTagNames(file), (std::vector<std::string>{"Holiday", "Cats"}));
    EXPECT_EQ(TagsOfFile(file, "/media/photos/tom.gif"), "Cats");
}

TEST(TagFile, TaggingKeepsOneEntryPerFileAndDropsVanishedOnes)
{
    TempFolder tmp;
    const std::string file = tmp.path("TagRegistry.cfg");
    const std::string a = tmp.write("a.jpg"), upperA = tmp.write("A.jpg"), gone = tmp.write("gone.jpg");
    const std::string b = tmp.write("b.jpg");
    AddFileToTag(file, "Holiday", gone);
    AddFileToTag(file, "Holiday", a);
    AddFileToTag(file, "Cats", gone);
    std::filesystem::remove(gone);
    AddFileToTag(file, "holiday", a);       // same tag in another case, same file again
    AddFileToTag(file, "HOLIDAY", upperA);  // another file on Linux, though the names differ in case only
    AddFileToTag(file, "Holiday", b);
    // Holiday held gone and a when gone was removed. The next call drops gone and finds a listed
    // already, then upperA and b are appended. This needs a file system that tells a.jpg from
    // A.jpg.
    EXPECT_EQ(TaggedFiles(file, "Holiday"), (std::vector<std::string>{a, upperA, b}));
    EXPECT_EQ(TaggedFiles(file, "hOLIDAY"), TaggedFiles(file, "Holiday"));
    // Only the list of the tag being used is cleaned; the tag registered first keeps its spelling.
    EXPECT_EQ(TaggedFiles(file, "Cats"), std::vector<std::string>{gone});
    EXPECT_EQ(LoadTagNames(file), (std::vector<std::string>{"Holiday", "Cats"}));
    EXPECT_EQ(TagsOfFile(file, upperA), "Holiday");
}

TEST(TagFile, EmptyNameIsATagOfItsOwn)
{
    TempFolder tmp;
    const std::string file = tmp.path("TagRegistry.cfg");
    AddFileToTag(file, "", "/p/x.jpg");
    // The empty name gives the section "Tag_" and the registry line "1=" with nothing after it.
    // Reading must return one empty string here, not an empty list.
    EXPECT_EQ(readFile(file), crlf({"[Tag_]", "Count=1", "1=/p/x.jpg", "", "[TagRegistry]", "Count=1", "1=", ""}));
    EXPECT_EQ(LoadTagNames(file), std::vector<std::string>{""});
}

TEST(TagFile, SavingTheTagListCreatesTheFileOnlyWhenThereIsATagToKeep)
{
    TempFolder tmp;
    const std::string file = tmp.path("new/Kalmora/TagRegistry.cfg");
    SaveTagNames(file, {});
    EXPECT_FALSE(std::filesystem::exists(tmp.path("new")));
    SaveTagNames(file, {"Holiday"});
    EXPECT_EQ(readFile(file), crlf({"[TagRegistry]", "Count=1", "1=Holiday", ""}));
    AddFileToTag(file, "Holiday", "/p/x.jpg");
    SaveTagNames(file, {});  // an existing file keeps an empty list
    // Saving the names rewrites only the registry, in its old place and without its numbered keys.
    // The list in Tag_Holiday stays, although no registered name leads to it now.
    EXPECT_EQ(readFile(file), crlf({"[TagRegistry]", "Count=0", "", "[Tag_Holiday]", "Count=1", "1=/p/x.jpg", ""}));
}

TEST(TagFile, EraseTakesOneSectionAndTidyOnlyMissingEntries)
{
    TempFolder tmp;
    const std::string file = tmp.path("TagRegistry.cfg");
    const std::string kept = tmp.write("kept.jpg"), gone1 = tmp.write("g1.jpg"), gone2 = tmp.write("g2.jpg");
    AddFileToTag(file, "A", gone1);
    AddFileToTag(file, "A", kept);
    AddFileToTag(file, "B", gone2);
    AddFileToTag(file, "C", gone1);
    AddFileToTag(file, "D", kept);
    std::filesystem::remove(gone1);
    std::filesystem::remove(gone2);

    // The section is found although the case differs: "d" erases Tag_D.
    EraseTag(file, "d");
    EXPECT_TRUE(TaggedFiles(file, "D").empty());
    EXPECT_EQ(TaggedFiles(file, "A"), (std::vector<std::string>{gone1, kept}));  // others untouched
    EXPECT_EQ(LoadTagNames(file), (std::vector<std::string>{"A", "B", "C", "D"}));  // the list is saved apart

    // In A the vanished gone1 stood first, so kept moves up from key 2 to key 1. B and C lose
    // their only entry but keep a section with Count=0. D was erased above, so its new section
    // goes to the end and is empty, even though kept.jpg still exists.
    TidyTagFile(file);
    EXPECT_EQ(readFile(file), crlf({"[Tag_A]", "Count=1", "1=" + kept, "",
                                     "[TagRegistry]", "Count=4", "1=A", "2=B", "3=C", "4=D", "",
                                     "[Tag_B]", "Count=0", "", "[Tag_C]", "Count=0", "",
                                     "[Tag_D]", "Count=0", ""}));  // a registered tag without a section gets one
}

TEST(TagFile, MissingFileReadsEmptyAndIsNotCreatedByReadersOrTidy)
{
    TempFolder tmp;
    const std::string file = tmp.path("none/TagRegistry.cfg");
    EXPECT_TRUE(LoadTagNames(file).empty());
    EXPECT_TRUE(TaggedFiles(file, "A").empty());
    EXPECT_EQ(TagsOfFile(file, "/p/x.jpg"), "");
    // With no tag file there is no path to change, and that counts as success, not as a failure to
    // read.
    EXPECT_TRUE(MoveTaggedPaths(file, {{"/a", "/b"}}));
    EXPECT_FALSE(std::filesystem::exists(tmp.path("none")));
    // Up to here the folder was missing as well. With it in place a write would succeed, so this
    // shows that tidying and erasing do not write when there is no file.
    std::filesystem::create_directories(tmp.path("none"));
    TidyTagFile(file);
    EraseTag(file, "A");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(TagFile, FailuresNameTheFileAndTheReason)
{
    TempFolder tmp;
    tmp.write("plain");
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {tmp.path("plain/Kalmora/TagRegistry.cfg"), "Not a directory"},  // folder cannot be made
        {tmp.path("dir.cfg"), "Is a directory"},                         // file cannot be read
        {tmp.path("ro.cfg"), "read-only"},  // the user made it read-only: not replaced
    };
    std::filesystem::create_directories(tmp.path("dir.cfg"));
    const std::string readOnly = crlf({"[TagRegistry]", "Count=1", "1=A", "", "[Tag_A]", "Count=0", ""});
    tmp.write("ro.cfg", readOnly);
    // Mode 0444 bars writing into the file, but renaming a new file over it needs rights on the
    // folder alone. A save that replaces the file therefore has to look at the file's own mode.
    ASSERT_EQ(::chmod(tmp.path("ro.cfg").c_str(), 0444), 0);
    for (const auto& c : cases) {
        try {
            AddFileToTag(c.file, "A", "/p/x.jpg");
            // Reached only when the call above did not throw.
            ADD_FAILURE() << c.file;
        } catch (const IniFileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
            EXPECT_NE(what.find(tmp.path()), std::string::npos) << what;
        }
        // Moving paths reports a failure through the returned Outcome, with the file and the
        // reason apart, whereas adding a file to a tag throws IniFileError.
        const Outcome refused = MoveTaggedPaths(tmp.path("dir.cfg"), {{"/a", "/b"}});
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.file(), tmp.path("dir.cfg"));
        EXPECT_NE(refused.text().find("Is a directory"), std::string::npos) << refused.text();
    }
    EXPECT_EQ(test::readFile(tmp.path("ro.cfg")), readOnly);
}

TEST(TagFile, TwoProcessesTaggingAtOnceKeepEveryTag)
{
    TempFolder tmp;
    const QString file = QString::fromStdString(tmp.path("Kalmora/TagRegistry.cfg"));
    constexpr int kEach = 200;
    // Both writers add to the same tag, with paths that differ by prefix, and the folder does not
    // exist when they start. If reading, changing and writing were not one step against the other
    // process, one writer would save over entries of the other. The writer program passes a check
    // that calls every file present, because its pictures do not exist and would be dropped as
    // vanished.
    const auto outcomes = test::runWritersAtOnce({{"tags", file, "one", QString::number(kEach)},
                                                  {"tags", file, "two", QString::number(kEach)}});
    for (const test::WriterOutcome& o : outcomes) {
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.exitCode, 0) << o.errors.toStdString();
    }
    const std::vector<std::string> tagged = TaggedFiles(file.toStdString(), "Holiday");
    // The count, 2 * 200 = 400, shows a lost entry; the size of the set shows whether one path was
    // listed twice in place of another.
    EXPECT_EQ(tagged.size(), size_t(2 * kEach));
    EXPECT_EQ(std::set<std::string>(tagged.begin(), tagged.end()).size(), size_t(2 * kEach));
    EXPECT_EQ(LoadTagNames(file.toStdString()), std::vector<std::string>{"Holiday"});
}

TEST(TagFile, MovedFilesKeepTheirTags)
{
    TempFolder tmp;
    const std::string file = tmp.path("TagRegistry.cfg");
    // The temporary store ends with this statement, so its list is on disk before the next store
    // opens the file.
    TBigIniFile(file).WriteList("Tag_A", {"/p/1.jpg", "/p/2.jpg", "/p/3.jpg", "/p/keep.jpg"});
    {
        TBigIniFile store(file);
        store.WriteList("Tag_B", {"/p/2.jpg", "/p/new3.jpg"});
        store.WriteList("Tag_C", {"/p/keep.jpg", "/p/keep.jpg"});  // untouched, repeats and all
        store.WriteList("TagRegistry", {"A", "B", "C"});
        store.WriteList("Other", {"/p/1.jpg"});                  // not a tag section
    }
    // All pairs apply to the names as they were before the call. Taken one after another, the
    // first pair would turn /p/1.jpg into /p/2.jpg and the second would turn both into /p/1.jpg.
    // Applied together, list A goes from 1, 2, 3, keep to 2, 1, new3, keep.
    const Outcome moved = MoveTaggedPaths(file,
                                {{"/p/1.jpg", "/p/2.jpg"}, {"/p/2.jpg", "/p/1.jpg"},  // a swap
                                 {"/p/3.jpg", "/p/new3.jpg"},
                                 {"/p/KEEP.jpg", "/p/x.jpg"}});  // another file on Linux
    ASSERT_TRUE(moved) << moved.text();
    EXPECT_EQ(TaggedFiles(file, "A"), (std::vector<std::string>{"/p/2.jpg", "/p/1.jpg", "/p/new3.jpg", "/p/keep.jpg"}));
    // 3 moved onto the name B lists already: listed once.
    EXPECT_EQ(TaggedFiles(file, "B"), (std::vector<std::string>{"/p/1.jpg", "/p/new3.jpg"}));
    // No pair names a path of this list, so it is not rewritten and its repeat survives.
    EXPECT_EQ(TaggedFiles(file, "C"), (std::vector<std::string>{"/p/keep.jpg", "/p/keep.jpg"}));
    std::vector<std::string> other;
    TBigIniFile(file).ReadList("Other", other, "");
    EXPECT_EQ(other, std::vector<std::string>{"/p/1.jpg"});
}

TEST(TagFile, DamagedFileLoadsWithinBounds)
{
    TempFolder tmp;
    const std::string file = tmp.path("TagRegistry.cfg");
    std::string text = "\x01\xff\xfe junk before any section\r\n[TagRegistry]\r\nCount=2147483647\r\n";
    // One name repeated in ever other cases: still one tag, not 60,000.
    for (int i = 1; i <= 60000; ++i)
        text += std::to_string(i) + "=" + (i % 2 ? "Cats" : "cATS") + "\r\n";
    static const char junk[] = "\0\x02\x03garbage\xc3(\r\n";
    // The array begins with a zero byte, so the length has to be given: append with the pointer
    // alone would stop there and add nothing. The - 1 leaves out only the terminator.
    text.append(junk, sizeof junk - 1);
    text += "[Tag_Cats]\r\nCount=99999999\r\n";
    for (int i = 1; i <= 3000; ++i)
        text += std::to_string(i) + "=/p/" + std::to_string(i) + ".jpg\r\n";
    // Both sections appear a second time in another case. The first of each counts, so neither
    // Dogs nor /p/x.jpg may turn up below.
    text += "[TAGREGISTRY]\r\nCount=1\r\n1=Dogs\r\n[tag_cats]\r\nCount=1\r\n1=/p/x.jpg\r\n";
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    // A Count beyond the numbered keys adds no phantom entries.
    EXPECT_EQ(LoadTagNames(file), std::vector<std::string>{"Cats"});
    EXPECT_EQ(TaggedFiles(file, "Cats").size(), 3000u);
    TBigIniFile store(file);
    std::vector<std::string> registry;
    store.ReadList("TagRegistry", registry, "");  // as the list build reads it
    // The registry comes straight from ReadList, not through LoadTagNames, so the lookup itself
    // must fold the repeated spellings: the answer is "Cats" once.
    const TagLookup lookup(store, registry);
    EXPECT_EQ(lookup.TagsOfFile("/p/17.jpg"), "Cats");
    EXPECT_EQ(lookup.TagsOfFile("/p/x.jpg"), "");  // the later duplicate section is gone
    // Tidy on it stays bounded too, and leaves a sound file.
    TidyTagFile(file, [](const std::string& p) { return p != "/p/5.jpg"; });
    // The check passed to Tidy calls only /p/5.jpg missing and does not look at the disk: 3000 - 1
    // = 2999.
    EXPECT_EQ(TaggedFiles(file, "Cats").size(), 2999u);
}

// A false answer lets an entry be dropped from a tag's list, so it is given only when the path
// surely leads nowhere. An error that leaves the question open counts as present.
TEST(TagFile, OnlyFilesKnownToBeGoneCountAsMissing)
{
    TempFolder tmp;
    const std::string here = tmp.write("here.jpg");
    EXPECT_TRUE(TaggedFileExists(here));
    EXPECT_TRUE(TaggedFileExists(tmp.path()));
    EXPECT_FALSE(TaggedFileExists(tmp.path("gone.jpg")));
    EXPECT_FALSE(TaggedFileExists(here + "/below.jpg"));  // a file where a folder should be
    EXPECT_TRUE(TaggedFileExists(std::string(5000, 'a')));  // name too long: cannot tell, keep it
}

} // namespace
} // namespace kalmora
