// Drives the real main window (offscreen) through what a user does on a drive that answers
// slowly or not at all, and on a long folder, while a probe timer on the window's thread
// records the longest gap between its ticks. The drive is kalmora-stallfs, steered through its
// control FIFO. Questions are answered by the bench: Yes, and <data>/copies/<n> for a folder.
// One RESULT line per measure:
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
#include "platform/ui/Dialogs.h"
#include "support/WindowProbe.h"
#include "tags/ui/FavoritesCommands.h"
#include "tools/ui/SearchPanel.h"
#include "workspace/JobRunner.h"

#include "PaintWatch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace kalmora;
using kalmora::test::WindowProbe;

namespace {

// A user who says Yes, picks a new empty folder each time and reads every message.
class BenchDialogs : public Dialogs {
public:
    explicit BenchDialogs(QString data) : copies_(std::move(data) + "/copies/") {}
    bool askQuestion(const QString&) override { return true; }
    void showMessage(const QString&) override {}
    QString getOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QStringList getOpenFileNames(const QString&, const QString&, const QString&) override { return {}; }
    QString getSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString getExistingDirectory(const QString&, const QString&) override
    {
        const QString folder = copies_ + QString::number(++picked_);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }
    int exec(QDialog&) override { return 0; }

private:
    QString copies_;
    int picked_ = 0;
};

BenchDialogs* gDialogs = nullptr;

// Ends as the program's own main does: a worker stuck in the kernel on a drive that does not
// answer must not keep the process (nor the script waiting on it) alive.
int endProgram(int code)
{
    if (!JobRunner::workersEnded(1500)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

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

// Steers the drive; never waits for a drive that is gone (no reader on its FIFO).
void tell(const std::string& fifo, const std::string& line)
{
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const std::string text = line + '\n';
    if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()))
        std::printf("ERROR the drive did not take \"%s\"\n", line.c_str());
    if (fd >= 0)
        ::close(fd);
}

std::unique_ptr<TfrmMain> newWindow()
{
    auto w = std::make_unique<TfrmMain>(QStringList{"Kalmora"}, gDialogs);
    w->resize(1400, 900);
    w->show();
    w->showMainPage(1);
    return w;
}

// The window settled: nothing listing, being checked or otherwise at work.
bool idle(TfrmMain& w)
{
    return !w.isListing() && !w.isBuildingList() && !w.browserPanel()->checking() && !w.jobs().anyRunning();
}

void browse(TfrmMain& w, const std::string& folder)
{
    w.browserPanel()->setRootAndPath("/", folder);
    w.tvBrowserClick();
}

// Each command on the drive while every call takes 5 s, and again while none is answered:
// the window is watched for a few seconds after each.
int stall(const std::string& mount, const std::string& fifo)
{
    std::unique_ptr<TfrmMain> w = newWindow();
    runUntil([&] { return w->isStartedUp() && idle(*w); }, 10000);
    auto* tree = w->browserPanel()->tree();
    auto* model = static_cast<BrowserFolderModel*>(tree->model());
    GalleryPage* gallery = w->findChild<GalleryPage*>("pgGallery");
    SearchPanel* search = w->browserPanel()->searchPanel();
    const std::string far = mount + "/far";
    w->favoritesCommands()->appendFavorites({far + "/"});
    // Rows of the drive's pictures, put in the list without a look at the drive.
    const auto farRows = [&](int n) {
        std::vector<FileRow> rows;
        for (int i = 0; i < n; ++i) {
            FileRow row;
            row.fileName = QString("p%1.jpg").arg(i, 4, 10, QChar('0')).toStdString();
            row.folder = far + "/";
            rows.push_back(row);
        }
        return rows;
    };

    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"expand", [&] {
             const QModelIndex folder = model->revealPath(pathToQ(far));
             if (!folder.isValid())
                 std::printf("ERROR the tree does not hold %s\n", far.c_str());
             tree->expand(folder);
         }},
        {"click", [&] { browse(*w, far + "/"); }},
        {"gallery", [&] {
             w->fileList().setRows({farRows(2)[1]});
             w->showViewPage(ViewPage::Gallery);
             w->DisplayPicture(0);
         }},
        {"search", [&] {
             search->deDir->setText(pathToQ(far));
             search->txtSearchTerm->setEditText("p00");
             search->cboSearchType->setCurrentIndex(1);  // containing
             search->chkRecurse->setChecked(true);
             search->BitBtn1->click();
             if (!search->running())
                 std::printf("ERROR the search did not start\n");
         }},
        {"copy_to", [&] {
             w->fileList().setRows(farRows(10));
             w->showViewPage(ViewPage::List);
             for (int i = 0; i < 10; ++i)
                 w->setRowSelected(i, true);
             w->action(ActionId::actListViewCopyTo)->trigger();
             if (!w->jobs().anyRunning())
                 std::printf("ERROR the copy did not start\n");
         }},
        {"collate", [&] {
             w->action(ActionId::actFavCollate)->trigger();
             if (!w->favoritesCommands()->collating())
                 std::printf("ERROR the collation did not start\n");
         }},
    };
    static std::atomic<int> rounds{0};
    for (const char* how : {"delay all 5000", "hold all"}) {
        for (const Case& c : cases) {
            // From a quiet window on a drive that answers, to the stall.
            tell(fifo, "release");
            w->jobs().stopAll();
            runUntil([&] { return idle(*w); }, 30000);
            browse(*w, std::string(getenv("HOME")) + "/");
            if (!runUntil([&] { return idle(*w) && !gallery->decoding(); }, 30000))
                std::printf("ERROR the window did not settle before %s\n", c.name);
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
    w->jobs().stopAll();
    runUntil([&] { return idle(*w); }, 30000);
    w.reset();
    return endProgram(0);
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
    w.reset();
    return endProgram(0);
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
    return endProgram(0);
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
    BenchDialogs dialogs(QString::fromLocal8Bit(data.c_str()));
    gDialogs = &dialogs;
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
