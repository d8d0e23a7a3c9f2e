// A second process for the tests of files that two processes change at once: it changes
// a collection, the tag file or a settings file many times over, one change a write, as
// a window would.
//
//   kalmora_test_writer collection FILE PREFIX COUNT   adds the category PREFIX, then COUNT
//                                                      entries "<PREFIX><i>.jpg" to "Shared"
//   kalmora_test_writer tags FILE PREFIX COUNT         tags "/pictures/<PREFIX><i>.jpg" Holiday
//   kalmora_test_writer ini FILE PREFIX COUNT          writes [Test] <PREFIX><i>=<i> one by one
//   kalmora_test_writer settings FILE COUNT            saves the window's settings COUNT times

#include "collection/CollectionFile.h"
#include "foundation/BigIniFile.h"
#include "tags/TagRegistry.h"
#include "workspace/Settings.h"

#include <cstdio>
#include <exception>
#include <string>

using namespace kalmora;

namespace {

void addEntries(const std::string& file, const std::string& prefix, int count)
{
    CollectionEnvironment env = CollectionEnvironment::system();
    env.fileFacts = [](const std::string&) { return CollectionEnvironment::FileFacts{"0000ABCD", 10}; };
    CollectionFile collection(file, env);
    std::vector<std::string> names = collection.categories();
    names.push_back(prefix);
    collection.writeCategories(names);
    collection.update();
    for (int i = 0; i < count; ++i)
        collection.addToCategory("Shared", "/pictures/" + prefix + std::to_string(i) + ".jpg", false);
}

void tagFiles(const std::string& file, const std::string& prefix, int count)
{
    for (int i = 0; i < count; ++i)
        AddFileToTag(file, "Holiday", "/pictures/" + prefix + std::to_string(i) + ".jpg",
                     [](const std::string&) { return true; });
}

void writeKeys(const std::string& file, const std::string& prefix, int count)
{
    for (int i = 0; i < count; ++i)
        ChangeIniFile(file, [&](TBigIniFile& ini) { ini.WriteInteger("Test", prefix + std::to_string(i), i); });
}

void saveSettings(const std::string& file, int count)
{
    Settings settings;
    for (int i = 0; i < count; ++i) {
        settings.thumbSize = 100 + i % 100;
        if (const Outcome saved = settings.save(file); !saved)
            throw IniFileError(saved.text());
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    try {
        if (what == "collection" && argc == 5)
            addEntries(argv[2], argv[3], std::stoi(argv[4]));
        else if (what == "tags" && argc == 5)
            tagFiles(argv[2], argv[3], std::stoi(argv[4]));
        else if (what == "ini" && argc == 5)
            writeKeys(argv[2], argv[3], std::stoi(argv[4]));
        else if (what == "settings" && argc == 4)
            saveSettings(argv[2], std::stoi(argv[3]));
        else {
            std::fprintf(stderr, "kalmora_test_writer: unknown arguments\n");
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalmora_test_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
