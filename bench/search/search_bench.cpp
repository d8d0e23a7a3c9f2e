// Times the list sources' cores: the search, Make List and loading a text list of paths.
//   search_bench search   TREE TERM RUNS    -> RESULT search <files found> <us>
//   search_bench makelist LIST1 LIST2 RUNS  -> RESULT makelist <folders> <us>, per list
//   search_bench textlist LIST1 LIST2 RUNS  -> RESULT textlist <lines> <us>, per list

#include "workspace/FileList.h"
#include "tools/DirList.h"
#include "tools/SearchFiles.h"
#include "tools/TextList.h"
#include "../BenchClock.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kalmora;

namespace {

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    if (mode == "search" && argc >= 5) {
        const int runs = std::atoi(argv[4]);
        for (int r = 0; r < runs; ++r) {
            size_t found = 0;
            const long long us = micros([&] { found = SearchPictures(argv[2], argv[3], SearchType::Containing, true).size(); });
            std::printf("RESULT search %zu %lld\n", found, us);
        }
        return 0;
    }
    // The two sizes alternate, so both see the same load on a shared machine.
    if ((mode == "makelist" || mode == "textlist") && argc >= 5) {
        const int runs = std::atoi(argv[4]);
        for (int r = 0; r < runs; ++r) {
            for (const char* file : {argv[2], argv[3]}) {
                const Result<std::vector<std::string>> read = ReadTextList(file);
                if (!read) {
                    std::fprintf(stderr, "%s\n", read.outcome().text().c_str());
                    return 1;
                }
                const std::vector<std::string>& lines = read.value();
                long long us = 0;
                if (mode == "makelist") {
                    us = micros([&] { (void)MakeList(lines); });
                } else {
                    // What the load command does: read, keep the existing files, fill the list.
                    FileList list;
                    us = micros([&] {
                        const Result<std::vector<std::string>> paths = ReadTextList(file);
                        list.setRows(RowsOfExistingFiles(paths.value(), 6));
                    });
                }
                std::printf("RESULT %s %zu %lld\n", mode.c_str(), lines.size(), us);
                std::fflush(stdout);
            }
        }
        return 0;
    }
    return 2;
}
