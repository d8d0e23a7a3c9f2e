// Times the tag and favourite work of the real program:
//   tags_bench build <data> <runs>        BuildFileList of the main window (offscreen) over
//                                          10,000 pictures, with and without a tag file,
//                                          alternating -> RESULT build_tags|build_none 10000 <ms>
//   tags_bench tag <file> <tag> <new> <runs>
//                                          AddFileToTag of a new path into a big tag
//                                          -> RESULT tag <size> <ms>, RESULT statloop <size> <ms>
//   tags_bench collate <data> <folders> <runs>
//                                          Collate Favorites of the main window over the
//                                          first <folders> favourite folders -> RESULT collate <folders> <ms>
// The caller sets HOME and puts the help pages in <data>/program/Help; the build mode
// switches XDG_CONFIG_HOME itself.

#include "foundation/FileUtils.h"
#include "mainwindow/TfrmMain.h"
#include "pictures/FileTypes.h"
#include "tags/TagRegistry.h"
#include "tags/ui/FavoritesCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using namespace kalmora;

namespace {

void useConfig(const std::string& folder)
{
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder));
}

// The main window on the main interface, shown, settings from the folder without tags.
std::unique_ptr<TfrmMain> openWindow(const std::string& data)
{
    useConfig(data + "/config-none");
    auto window = std::make_unique<TfrmMain>(QApplication::arguments().mid(0, 1));
    window->resize(1600, 1000);
    window->show();
    window->showMainPage(1);
    QCoreApplication::processEvents();
    return window;
}

int build(const std::string& data, int runs)
{
    const std::unique_ptr<TfrmMain> owner = openWindow(data);
    TfrmMain& window = *owner;
    std::vector<std::string> paths;
    FindFiles(data + "/pics10000/", paths, SupportedExtensions, false);
    for (int r = 0; r < runs; ++r)
        for (const char* kind : {"none", "tags"}) {
            useConfig(data + "/config-" + kind);
            QElapsedTimer t;
            t.start();
            // The rows are made on a worker: the build ends when they are in the list.
            bool built = false;
            window.BuildFileList(&paths, 0, true, [&built] { built = true; });
            while (!built)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double ms = t.nsecsElapsed() / 1e6;
            int tagged = 0;
            for (const FileRow& row : window.fileList().rows())
                tagged += !row.tags.empty();
            std::printf("RESULT build_%s %d %.2f tagged=%d\n", kind, window.fileList().count(), ms, tagged);
            std::fflush(stdout);
        }
    return 0;
}

int tag(const std::string& file, const std::string& tagName, const std::string& newPrefix, int runs)
{
    // Each run adds one path; results are labelled with the size the tag started with.
    const size_t start = TaggedFiles(file, tagName).size();
    for (int r = 0; r < runs; ++r) {
        const std::vector<std::string> entries = TaggedFiles(file, tagName);
        QElapsedTimer t;
        t.start();
        struct stat st {};
        int present = 0;
        for (const std::string& p : entries)
            present += ::stat(p.c_str(), &st) == 0;
        std::printf("RESULT statloop %zu %.2f present=%d\n", start, t.nsecsElapsed() / 1e6, present);
        t.restart();
        AddFileToTag(file, tagName, newPrefix + std::to_string(r) + ".jpg");
        std::printf("RESULT tag %zu %.2f entries=%zu\n", start, t.nsecsElapsed() / 1e6, entries.size());
        std::fflush(stdout);
    }
    return 0;
}

int collate(const std::string& data, int folders, int runs)
{
    const std::unique_ptr<TfrmMain> owner = openWindow(data);
    TfrmMain& window = *owner;
    std::vector<std::string> favs;
    for (int f = 0; f < folders; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "/favs/f%02d/", f);
        favs.push_back(data + name);
    }
    FavoritesCommands& commands = *window.favoritesCommands();
    commands.appendFavorites(favs);
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        commands.actFavCollateExecute();
        while (commands.collating())  // the collation is a job: its end is the time taken
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("RESULT collate %d %.2f rows=%d\n", folders, t.nsecsElapsed() / 1e6, window.fileList().count());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    if (mode != "tag")  // the window's welcome page comes from here
        TfrmMain::setProgramFolder(QString::fromLocal8Bit(argv[2]) + "/program");
    if (mode == "build" && argc >= 4)
        return build(argv[2], std::atoi(argv[3]));
    if (mode == "tag" && argc >= 6)
        return tag(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    if (mode == "collate" && argc >= 5)
        return collate(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    return 2;
}
