// Drives the real main window (offscreen) through what a user does on a drive that answers
// slowly or not at all, and on a long folder, while a probe timer on the window's thread
// records the longest gap between its ticks. The drive is kalmora-stallfs, steered through its
// control FIFO. One RESULT line per measure:
//   stall_bench stall <data> <mount> <fifo>   RESULT gap <case> <ms>
//   stall_bench list <data> <folder> <runs>   RESULT first <ms> / RESULT listed <ms> / RESULT gap list <ms>
//   stall_bench startup <data>                RESULT startup <ms> / RESULT gap startup <ms>
//   stall_bench exit <data> <fifo>            RESULT exit <ms>, then ends as the program does
// The caller sets XDG_CONFIG_HOME and HOME, and writes Settings.cfg for start-up and exit.

#include "mainwindow/BrowserFolderModel.h"
#include "mainwindow/BrowserPanel.h"
#include "mainwindow/GalleryPage.h"
#include "mainwindow/TfrmMain.h"
#include "platform/QtBridge.h"
#include "support/WindowProbe.h"
#include "workspace/JobRunner.h"

#include "PaintWatch.h"

#include <QApplication>
#include <atomic>
#include <chrono>
#include <thread>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

using namespace kalmora;
using kalmora::test::WindowProbe;

namespace {

// Runs the window's events until done holds or ms pass; true when it holds.
bool runUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

void tell(const std::string& fifo, const std::string& line)
{
    std::ofstream(fifo) << line << '\n';
}

std::unique_ptr<TfrmMain> newWindow()
{
    auto w = std::make_unique<TfrmMain>(QStringList{"Kalmora"});
    w->resize(1400, 900);
    w->show();
    w->showMainPage(1);
    return w;
}

// The window settled: nothing listing or being checked.
bool idle(TfrmMain& w)
{
    return !w.isListing() && !w.isBuildingList() && !w.browserPanel()->checking();
}

void browse(TfrmMain& w, const std::string& folder)
{
    w.browserPanel()->setRootAndPath("/", folder);
    w.tvBrowserClick();
}

// Each action on the drive while every call takes 5 s, and again while none is answered:
// the window is watched for a few seconds after each.
int stall(const std::string& mount, const std::string& fifo)
{
    std::unique_ptr<TfrmMain> w = newWindow();
    runUntil([&] { return w->isStartedUp() && idle(*w); }, 10000);
    auto* tree = w->browserPanel()->tree();
    auto* model = static_cast<BrowserFolderModel*>(tree->model());
    GalleryPage* gallery = w->findChild<GalleryPage*>("pgGallery");

    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const std::string far = mount + "/far";
    const Case cases[] = {
        {"expand", [&] {
             const QModelIndex folder = model->revealPath(pathToQ(far));
             if (!folder.isValid())
                 std::printf("ERROR the tree does not hold %s\n", far.c_str());
             tree->expand(folder);
         }},
        {"click", [&] { browse(*w, far + "/"); }},
        {"gallery", [&] {
             FileRow row;
             row.fileName = "p0001.jpg";
             row.folder = far + "/";
             w->fileList().setRows({row});
             w->showViewPage(ViewPage::Gallery);
             w->DisplayPicture(0);
         }},
    };
    static std::atomic<int> rounds{0};
    for (const char* how : {"delay all 5000", "hold all"}) {
        for (const Case& c : cases) {
            // From a quiet window on a drive that answers, to the stall.
            tell(fifo, "release");
            browse(*w, std::string(getenv("HOME")) + "/");
            runUntil([&] { return idle(*w) && !gallery->decoding(); }, 30000);
            runFor(300);
            tell(fifo, how);
            runFor(100);
            // Should the window's thread itself wait on the drive, it is let go after a while,
            // so that the run ends (with the gap it had) instead of hanging.
            const int round = ++rounds;
            std::thread([fifo, round] {
                std::this_thread::sleep_for(std::chrono::seconds(15));
                if (rounds == round)
                    tell(fifo, "release");
            }).detach();
            WindowProbe probe;
            c.act();
            runFor(3000);
            ++rounds;
            std::printf("RESULT gap %s-%s %lld\n", c.name, how[0] == 'd' ? "slow" : "silent",
                        static_cast<long long>(probe.longestGapMs()));
            std::fflush(stdout);
        }
    }
    tell(fifo, "release");
    w.reset();
    JobRunner::workersEnded(30000);
    return 0;
}

// Click on a long folder: how soon its first picture shows and its list is complete.
int list(const std::string& folder, int runs)
{
    std::unique_ptr<TfrmMain> w = newWindow();
    runUntil([&] { return w->isStartedUp() && idle(*w); }, 10000);
    GalleryPage* gallery = w->findChild<GalleryPage*>("pgGallery");
    for (int r = 0; r < runs; ++r) {
        browse(*w, std::string(getenv("HOME")) + "/");
        runUntil([&] { return idle(*w) && !gallery->decoding(); }, 60000);
        runFor(200);
        QElapsedTimer clock;
        WindowProbe probe;
        clock.start();
        browse(*w, folder);
        qint64 first = -1;
        runUntil([&] {
            // The first row's picture is decoded and on show in the gallery.
            if (first < 0 && w->fileList().count() > 0 && !gallery->decoding()
                && gallery->header().startsWith(pathToQ(w->fileList().row(0).fileName) + " ("))
                first = clock.elapsed();
            return first >= 0 && !w->isListing();
        }, 600000);
        const qint64 listed = clock.elapsed();
        std::printf("RESULT first %lld\nRESULT listed %lld rows=%d\nRESULT gap list %lld\n", static_cast<long long>(first),
                    static_cast<long long>(listed), w->fileList().count(), static_cast<long long>(probe.longestGapMs()));
        std::fflush(stdout);
    }
    return 0;
}

// Start-up with the saved folder on a drive that does not answer: the window is up and
// answering all the same.
int startup(const QElapsedTimer& sinceMain)
{
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    WindowProbe probe;
    std::unique_ptr<TfrmMain> w = newWindow();
    runUntil([&] { return watch.painted; }, 10000);
    std::printf("RESULT startup %lld\n", static_cast<long long>(sinceMain.elapsed()));
    runFor(3000);
    std::printf("RESULT gap startup %lld\n", static_cast<long long>(probe.longestGapMs()));
    std::fflush(stdout);
    qApp->removeEventFilter(&watch);
    w.reset();
    return 0;
}

// Closing while the saved folder's drive does not answer, and ending as the program's own
// main does: the time from the close to the end of the process is taken by the caller too.
int exitWhileStuck()
{
    std::unique_ptr<TfrmMain> w = newWindow();
    runUntil([&] { return w->jobs().anyRunning(); }, 10000);
    runFor(500);
    QElapsedTimer clock;
    clock.start();
    w->close();
    w.reset();
    const bool ended = JobRunner::workersEnded(1500);
    std::printf("RESULT exit %lld stuck=%d\n", static_cast<long long>(clock.elapsed()), ended ? 0 : 1);
    std::fflush(nullptr);
    if (!ended)
        std::_Exit(0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::string mode = argv[1], data = argv[2];
    TfrmMain::setProgramFolder(QString::fromLocal8Bit(data.c_str()) + "/program");
    if (mode == "stall" && argc == 5)
        return stall(argv[3], argv[4]);
    if (mode == "list" && argc == 5)
        return list(argv[3], std::atoi(argv[4]));
    if (mode == "startup")
        return startup(sinceMain);
    if (mode == "exit")
        return exitWhileStuck();
    return 2;
}
