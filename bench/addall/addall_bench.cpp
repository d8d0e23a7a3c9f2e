// Add Entire List to Selected over a working list of pictures into an empty category,
// timed through CollectionCommands as the window runs it; also checks that the file it
// writes is the one the one-write-per-picture way writes.
//   addall_bench <data folder> <runs> <n>...

#include "collection/ui/CollectionCommands.h"
#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMap>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace kalmora;

namespace {

// Measures one collection command from start to finish and proves its output. Each measurement
// builds its own BenchContext and CollectionCommands over a rewritten collection file, so nothing
// carries over from the run before. main times the sizes in rounds and prints medians, then does
// the smallest size once more through the command and once through oneByOne, and compares the two
// files. The comparison relies on environment() giving both ways the same user, date and time. The
// dialogs answer yes or return nothing, so no run waits for a person.
class BenchDialogs : public Dialogs {
public:
    bool askQuestion(const QString&) override { return true; }
    // Messages go to stderr, so stdout holds only the RESULT lines.
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    QString getOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QStringList getOpenFileNames(const QString&, const QString&, const QString&) override { return {}; }
    QString getSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString getExistingDirectory(const QString&, const QString&) override { return {}; }
    int exec(QDialog&) override { return 0; }
};

// Just enough window for the collection commands; the pump runs the real event loop.
class BenchContext : public MainContext {
public:
    FileList& fileList() override { return list_; }
    std::vector<int> selectedRows() const override { return {}; }
    int selectedRow() const override { return -1; }
    bool isRowSelected(int) const override { return false; }
    void selectRow(int, bool) override {}
    void setRowSelected(int, bool) override {}
    void ClearSelection() override {}
    void InvertSelection() override {}
    WindowState& state() override { return state_; }
    void setStatus(const QString& text) override { status_ = text; }
    QString statusText() const override { return status_; }
    void progressStart(int) override {}
    void progressStep(int) override {}
    void progressDone() override {}
    JobRunner& jobs() override { return jobs_; }
    Dialogs& dialogs() override { return dialogs_; }
    QWidget* window() override { return nullptr; }
    void BuildFileList(const std::vector<std::string>*, int, bool, std::function<void()>) override {}
    void ListFolder(const std::string&) override {}
    void forgetBrowsedFolder() override {}
    void invalidateThumbnails(bool) override {}
    void startThumbnailsOver(const QString&) override {}
    void showPicture(int) override {}
    void aimGallery(int) override {}
    void NewListContract(bool) override {}
    void DisplayPicture(int) override {}
    void BuildThumbnailPage() override {}
    void SyncViewStyleButtons() override {}
    void tvBrowserClick() override {}
    std::string browserFolder() const override { return {}; }
    void NavigateToPath(const std::string&) override {}
    void SaveSettings() override {}
    void AddToMRU(const std::string&) override {}
    void filesChanged(FileChanges) override {}
    ViewPage viewPage() const override { return ViewPage{}; }
    void showViewPage(ViewPage) override {}
    void showMainPage(int) override {}
    void showBrowserTab(BrowserTab) override {}
    void setBrowserEnabled(bool) override {}
    void setViewStyleButtonsEnabled(bool) override {}
    void setWindowCaption(const QString&) override {}
    QAction* action(ActionId) override { return nullptr; }

private:
    FileList list_;
    WindowState state_;
    BenchDialogs dialogs_;
    QString status_;
    // Declared last so that it is destroyed first, while the list, state and dialogs reachable
    // through *this still exist.
    JobRunner jobs_{*this};
};

// Binary, because the callers compare bytes. A file that cannot be opened gives an empty string,
// which the size test in main then rejects.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CollectionEnvironment environment()
{
    // Whatever is not replaced below stays the system's own, so pictures are really read unless
    // the variable is set.
    CollectionEnvironment env = CollectionEnvironment::system();
    env.userName = [] { return std::string("bench"); };
    env.dateText = [] { return std::string("14/12/2023"); };
    env.timeText = [] { return std::string("10:16:40"); };
    // ADDALL_NO_CRC=1 leaves the pictures unread, to see what the rest of the command costs.
    if (qEnvironmentVariableIntValue("ADDALL_NO_CRC"))
        env.fileFacts = [](const std::string&) { return CollectionEnvironment::FileFacts{"00000000", 1}; };
    return env;
}

// Takes the first n paths; n must not exceed paths.size(), which main checks once for the largest
// size.
std::vector<FileRow> rowsFor(const std::vector<std::string>& paths, size_t n)
{
    std::vector<FileRow> rows;
    for (size_t i = 0; i < n; ++i) {
        const std::filesystem::path p(paths[i]);
        // "/data/pictures/a.jpg" becomes name "a.jpg" and folder "/data/pictures/"; parent_path()
        // drops the last slash, so it is put back. The type is "JPEG" whatever the extension.
        rows.push_back({p.filename().string(), p.parent_path().string() + "/", "JPEG", {}, 0});
    }
    return rows;
}

// A fresh collection with one empty category, opened and selected.
void prepare(CollectionCommands& cmds, const std::string& file)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // OpenCollection reads the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "[Categories]\r\nCount=1\r\n1=Bench\r\n\r\n";
    cmds.OpenCollection(file);
    // Row 0 is the only category, the "Bench" that oneByOne names in AddToCategory.
    cmds.selectCategory(0);
}

// Only the command and the wait for its end lie between t0 and t1; building the rows, opening the
// collection and closing it stay outside.
double addAllMs(const std::vector<std::string>& paths, size_t n, const std::string& file)
{
    BenchContext main;
    main.fileList().setRows(rowsFor(paths, n));
    CollectionCommands cmds(main);
    cmds.setEnvironment(environment());
    prepare(cmds, file);
    // The command returns at once and applies the pictures as the pool reads them.
    QEventLoop loop;
    // Connected before the command starts, so that its end cannot be missed.
    QObject::connect(&cmds, &CollectionCommands::wholeListFinished, &loop, &QEventLoop::quit);
    const auto t0 = std::chrono::steady_clock::now();
    cmds.actCollectionAddCatAllExecute();
    // If the work is already over, the signal has passed and a quit before exec has no effect, so
    // entering the loop would wait for ever.
    if (cmds.busy())
        loop.exec();
    const auto t1 = std::chrono::steady_clock::now();
    cmds.closeCollection();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The one-write-per-picture way: AddToCategory per row, then Save.
std::string oneByOne(const std::vector<std::string>& paths, size_t n, const std::string& file)
{
    BenchContext main;
    main.fileList().setRows(rowsFor(paths, n));
    CollectionCommands cmds(main);
    cmds.setEnvironment(environment());
    prepare(cmds, file);
    for (size_t i = 0; i < n; ++i)
        cmds.AddToCategory("Bench", paths[i]);
    // The additions must be saved before the file is read back below.
    cmds.actFileSaveExecute();
    cmds.closeCollection();
    return readAll(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: addall_bench <data folder> <runs> <n>...\n");
        return 2;
    }
    const std::string data = argv[1];
    // At least one run, even for text that atoi turns into 0, so that every size has a time to
    // take the median of.
    const int runs = std::max(1, std::atoi(argv[2]));
    std::vector<size_t> sizes;
    for (int i = 3; i < argc; ++i)
        sizes.push_back(size_t(std::atol(argv[i])));
    // The argument check leaves at least one size, so there is an element to point at.
    const size_t most = *std::max_element(sizes.begin(), sizes.end());

    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::directory_iterator(data + "/pictures"))
        paths.push_back(e.path().string());
    // directory_iterator promises no order; sorted, the first n pictures are the same ones each
    // time.
    std::sort(paths.begin(), paths.end());
    if (paths.size() < most) {
        std::fprintf(stderr, "need %zu pictures in %s/pictures\n", most, data.c_str());
        return 2;
    }
    const std::string file = data + "/Bench.Kalmora";

    // Sizes take turns within each round, so that the load of a shared machine falls on all alike.
    std::vector<std::vector<double>> times(sizes.size());
    for (int r = 0; r < runs; ++r)
        for (size_t k = 0; k < sizes.size(); ++k)
            times[k].push_back(addAllMs(paths, sizes[k], file));
    for (size_t k = 0; k < sizes.size(); ++k) {
        std::sort(times[k].begin(), times[k].end());
        // The middle of the sorted times; for an even count the upper of the two, so 4 runs print
        // the third smallest.
        std::printf("RESULT addall %zu %.1f\n", sizes[k], times[k][times[k].size() / 2]);
    }
    // The timings are out before the slower check begins, even when stdout is a pipe.
    std::fflush(stdout);

    // Byte for byte against the one-write-per-picture way, on the smallest list.
    const size_t n = *std::min_element(sizes.begin(), sizes.end());
    // Run again because the file still holds the last size of the last round: after sizes 100 and
    // 1000 it is the 1000 list.
    addAllMs(paths, n, file);
    // Read now: oneByOne starts by truncating this same file.
    const std::string batched = readAll(file);
    // This span holds all of oneByOne, its setup and the final read included, whereas addAllMs
    // times the command alone.
    const auto t0 = std::chrono::steady_clock::now();
    const std::string reference = oneByOne(paths, n, file);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("RESULT onebyone %zu %.1f\n", n, std::chrono::duration<double, std::milli>(t1 - t0).count());
    // The file from prepare is 34 bytes long, so the size test keeps two equal but empty or
    // unfilled files from counting as identical. The verdict is only in this line; the exit status
    // is 0 either way.
    std::printf("RESULT identical %zu %d\n", n, batched == reference && batched.size() > 100 ? 1 : 0);
    std::printf("RESULT filesize %zu %zu\n", n, batched.size());
    return 0;
}
