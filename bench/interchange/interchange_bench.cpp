// Times the set export of a collection file and the import of set files into a fresh
// collection, as the commands run them (without the window).
//   interchange_bench export <collection> <output folder> <runs>
//   interchange_bench import <collection to make> <runs> <set files...>
// Prints "RESULT <name> <n> <microseconds>" lines.
#include "collection/CollectionFile.h"
#include "interchange/SetExport.h"
#include "interchange/SetFile.h"
#include "interchange/SetImport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace kalmora;

namespace {

long long microsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

int runExport(const std::string& collection, const std::string& output, int runs)
{
    SetExportFields fields{collection, output + "/Bench.setLib", output, true, true};
    for (int r = 0; r < runs; ++r) {
        // Into an emptied folder, as split writes its parts (freeing old files is not timed).
        for (const auto& entry : std::filesystem::directory_iterator(output))
            std::filesystem::remove(entry.path());
        size_t lines = 0;
        SetExportEvents events;
        events.log = [&](const std::string&) { ++lines; };
        const auto start = std::chrono::steady_clock::now();
        const SetExportResult result = ExportCollectionToSets(fields, events, SetExportEnvironment::system());
        const long long us = microsSince(start);
        if (!result.completed) {
            std::fprintf(stderr, "export failed: %s\n", result.error.c_str());
            return 1;
        }
        std::printf("RESULT export %zu %lld\n", result.setsWritten, us);
    }
    return 0;
}

int runImport(const std::string& collection, int runs, const std::vector<std::string>& setFiles)
{
    for (int r = 0; r < runs; ++r) {
        std::filesystem::remove(collection);
        size_t added = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            CollectionFile file(collection, CollectionEnvironment::system());
            SetImporter importer(file, false);
            std::vector<std::string> categories;
            for (const std::string& f : setFiles) {
                const sets::SetContents set = sets::ReadSetFile(f);
                const std::string category = sets::CategoryOfSet(set, f);
                categories.push_back(category);
                added += importer.importSet(category, set.paths()).added;
            }
            file.writeCategories(categories);
            file.update();
        }
        std::printf("RESULT import %zu %lld\n", added, microsSince(start));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "export" && argc == 5)
        return runExport(argv[2], argv[3], std::stoi(argv[4]));
    if (mode == "import" && argc >= 5)
        return runImport(argv[2], std::stoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc));
    std::fprintf(stderr, "usage: interchange_bench export <collection> <folder> <runs> | import <collection> <runs> <sets...>\n");
    return 2;
}
