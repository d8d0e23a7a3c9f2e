// Times BuildFileList of the real main window (offscreen) over folders of 1,000 and
// 10,000 pictures with a tag file of 20 tags x 500 paths, and the start-up of the window
// to a paint with the 10,000-picture folder restored and listed.
//   filelist_bench build <data> <runs>   -> RESULT build <rows> <ms> (one line per run)
//   filelist_bench startup <data>        -> RESULT startup 10000 <ms>
// The caller sets XDG_CONFIG_HOME (settings and tag file) and HOME.

#include "foundation/FileUtils.h"
#include "mainwindow/TfrmMain.h"
#include "pictures/FileTypes.h"

#include "PaintWatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <cstdio>

using namespace kalmora;

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::string mode = argv[1], data = argv[2];
    TfrmMain::setProgramFolder(QString::fromLocal8Bit(data.c_str()) + "/program");

    if (mode == "startup") {
        PaintWatch watch;
        app.installEventFilter(&watch);
        TfrmMain window(QApplication::arguments().mid(0, 1));
        window.resize(1600, 1000);
        window.show();
        window.showMainPage(1);
        // The window comes up first and lists the folder on a worker: timed to the list
        // whole and painted.
        while (!watch.painted || !window.isStartedUp() || window.isListing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        watch.painted = false;
        window.update();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("RESULT startup %d %.1f\n", window.fileList().count(), sinceMain.nsecsElapsed() / 1e6);
        return 0;
    }

    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    TfrmMain window(QApplication::arguments().mid(0, 1));
    window.resize(1600, 1000);
    window.show();
    window.showMainPage(1);
    QCoreApplication::processEvents();
    for (const char* folder : {"/pics1000/", "/pics10000/"}) {
        std::vector<std::string> paths;
        FindFiles(data + folder, paths, SupportedExtensions, false);
        for (int r = 0; r < runs; ++r) {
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
            std::printf("RESULT build %d %.2f tagged=%d\n", window.fileList().count(), ms, tagged);
            std::fflush(stdout);
        }
    }
    return 0;
}
