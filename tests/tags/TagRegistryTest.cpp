#include "foundation/BigIniFile.h"
#include "support/ScopedEnv.h"
#include "tags/TagRegistry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

TEST(TagRegistry, LookupAgreesWithReadingEveryList)
{
    QTemporaryDir dir;
    TBigIniFile store(dir.path().toStdString() + "/TagRegistry.cfg");
    const std::vector<std::string> registry = {"Holiday", "Cats", "Empty", "holiday"};
    store.WriteList("Tag_Holiday", {"/p/beach.jpg", "/p/sea.png", "/p/beach.jpg"});
    store.WriteList("Tag_Cats", {"/p/tom.gif", "/p/beach.jpg"});
    TagLookup lookup(store, registry);
    const std::pair<const char*, const char*> cases[] = {
        {"/p/beach.jpg", "Holiday,Cats,holiday"},  // sections match without regard to case
        {"/p/tom.gif", "Cats"},
        {"  /p/sea.png\t", "Holiday,holiday"},      // blanks and control characters around the path
        {"/p/BEACH.jpg", ""},                       // paths are case-sensitive here
        {"/p/none.jpg", ""}};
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

} // namespace
} // namespace kalmora
