/*
 * Builds the tabbed browser and turns a chosen drive, folder or dropped path into work for the
 * main window. Two strings carry the state: root_, where the tree starts, and path_, the folder to
 * list. A click in the tree changes path_ alone, while a drive choice or NavigateToPath first asks
 * whenFolder, then sets both through setRootAndPath, which redraws the tree. The listing comes
 * last, through main_, because tvBrowserClick reads path_. Questions that may wait on a disk run
 * as jobs, and their done callbacks bring the results back to the widgets.
 */
#include "mainwindow/BrowserPanel.h"

#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "mainwindow/BrowserFolderModel.h"
#include "mainwindow/CaptionBar.h"
#include "workspace/FileListBuild.h"
#include "pictures/FileTypes.h"
#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"
#include "workspace/WindowState.h"
#include "platform/Platform.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Ribbon.h"
#include "tools/ui/DirListPanel.h"
#include "tools/ui/SearchPanel.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <functional>

namespace kalmora {

namespace {

// The drive list refills itself from the system just before it drops down.
class DriveComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    // The callback only starts the reading of the drives, so the popup opens at once with the
    // entries it has; fillDrives replaces them later.
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// The model names folders without a trailing separator, except the root.
QString modelPath(const std::string& folder)
{
    // "/media/usb/" becomes "/media/usb", while "/" stays because the loop keeps at least one
    // character.
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return pathToQ(p);
}

// "<mount point>/ - <kind>": the root is what comes before the kind text.
std::string driveRootOf(const QString& entry)
{
    // The last separator counts, so "/media/a - b/ - Disk" still gives "/media/a - b/". An entry
    // with no separator is taken whole, as for a root added before its kind is known.
    const qsizetype dash = entry.lastIndexOf(" - ");
    return pathFromQ(dash < 0 ? entry : entry.left(dash));
}

} // namespace

BrowserPanel::BrowserPanel(MainContext& main, OtherTabs others, QWidget* parent) : QWidget(parent), main_(main)
{
    setObjectName("pnlBrowser");
    setMinimumWidth(335);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(captionBar("Browser", this));

    pcBrowser_ = new QTabWidget(this);
    pcBrowser_->setObjectName("pcBrowser");
    pcBrowser_->setDocumentMode(true);
    pcBrowser_->setIconSize(QSize(20, 20));
    searchPanel_ = new SearchPanel(main_);
    dirListPanel_ = new DirListPanel(main_);
    // A page that was not supplied becomes a blank one, so the tabs after it keep their positions
    // and showTab can use the enum value as an index.
    auto orEmpty = [](QWidget* page) { return page ? page : new QWidget; };
    struct Tab { const char* name; const char* icon; const char* tip; QWidget* page; };
    // In the order of BrowserTab.
    const Tab tabs[] = {
        {"tsBrowser", "folder", "Folders", buildFoldersTab()},
        {"tsFavorites", "emblem-favorite", "Favorites", orEmpty(others.favorites)},
        {"tsSearch", "system-search", "Search", searchPanel_},
        {"tsCategories", "x-office-address-book", "Categories", orEmpty(others.categories)},
        {"tsDirList", "folder-saved-search", "Directory List", dirListPanel_},
        {"tsTag", "bookmark-new", "Tags", orEmpty(others.tags)},
    };
    for (const Tab& t : tabs) {
        // currentTabName returns this object name, so the names here are what its callers compare
        // with.
        t.page->setObjectName(t.name);
        const int at = pcBrowser_->addTab(t.page, ThemeIcon(t.icon), QString());
        pcBrowser_->setTabToolTip(at, t.tip);
    }
    column->addWidget(pcBrowser_, 1);
}

BrowserPanel::~BrowserPanel()
{
    // The done callbacks of both jobs use this panel, so neither may be left to report to it once
    // it is gone. Zero means that no job is running.
    for (const std::uint64_t job : {checkJob_, drivesJob_})
        if (job)
            main_.jobs().abandon(job);
}

QWidget* BrowserPanel::buildFoldersTab()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(2, 4, 2, 2);
    column->setSpacing(3);
    auto* drives = new DriveComboBox(page);
    drives->setObjectName("cboDrives");
    drives->beforePopup = [this] { cboDrivesDropDown(); };
    // activated comes only from the user's choice, so the setCurrentIndex calls in applyTree and
    // fillDrives do not start a navigation.
    connect(drives, &QComboBox::activated, this, &BrowserPanel::cboDrivesClick);
    cboDrives_ = drives;
    column->addWidget(drives);

    fsModel_ = new BrowserFolderModel(this, &main_.jobs());
    tvBrowser_ = new QTreeView(page);
    tvBrowser_->setObjectName("tvBrowser");
    tvBrowser_->setModel(fsModel_);
    fsModel_->freezeWhileHovered(tvBrowser_->viewport());
    tvBrowser_->setHeaderHidden(true);
    tvBrowser_->setSortingEnabled(false);
    tvBrowser_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvBrowser_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvBrowser_->setCursor(Qt::PointingHandCursor);
    tvBrowser_->setAnimated(false);
    tvBrowser_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click selects the row too.
    connect(tvBrowser_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = tvBrowser_->indexAt(pos);
        // Only the tree's current row moves here; path_ and the file list are left alone because
        // choose is not called.
        if (index.isValid())
            tvBrowser_->setCurrentIndex(index);
    });
    connect(tvBrowser_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // path_ has to be set first, since the listing that follows reads it.
        choose(index);
        main_.tvBrowserClick();
    });
    connect(tvBrowser_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            choose(index);
        tvBrowserDblClick();
    });
    column->addWidget(tvBrowser_, 1);
    return page;
}

void BrowserPanel::choose(const QModelIndex& index)
{
    // The trailing separator keeps path_ comparable, as plain text, with root_ and with the last
    // browsed folder.
    path_ = IncludeTrailingDelimiter(pathFromQ(fsModel_->filePath(index)));
}

void BrowserPanel::showTab(BrowserTab tab) { pcBrowser_->setCurrentIndex(int(tab)); }

QString BrowserPanel::currentTabName() const { return pcBrowser_->currentWidget()->objectName(); }

void BrowserPanel::setRootAndPath(const std::string& root, const std::string& path)
{
    // Nothing here looks at the disk: the folders are checked on workers by whoever chose
    // them, and the tree reads its own children on workers.
    const std::string r = IncludeTrailingDelimiter(root.empty() ? std::string("/") : root);
    // Both strings end in a separator, so the prefix test below compares whole folder names:
    // "/media/usb/" is not taken as the root of "/media/usb2/pics/". An empty root means "/", and
    // an empty path means the root itself.
    const std::string p = IncludeTrailingDelimiter(path.empty() ? r : path);
    // The tree shows only folders below its root; a path elsewhere takes its own drive.
    root_ = p.rfind(r, 0) == 0 ? r : driveOf(p);
    path_ = p;
    applyTree();
}

std::string BrowserPanel::driveOf(const std::string& folder)
{
    // From the mount table alone, the path taken as written: resolving links would ask the drive.
    std::string p = std::filesystem::path(folder).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return DriveOfPath(p, MountTable());
}

void BrowserPanel::whenFolder(const std::string& path, std::function<void(bool isFolder)> answer,
                              std::function<void()> stopped)
{
    // The id is zeroed along with the abandon, so checkJob_ names at most one check, the newest.
    if (checkJob_)
        main_.jobs().abandon(std::exchange(checkJob_, 0));
    // Shared by the work and done closures, so the flag outlives this call and whichever closure
    // goes first.
    auto isFolder = std::make_shared<bool>(false);
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;  // Stop ends the wait at once, whatever the drive does
    spec.work = [path, isFolder](JobControl& job) {
        // The path is named before the question is put, so a drive that hangs can be told by name.
        // "/media/usb/" is named as "/media/usb", and "/" stays whole.
        job.at(path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path);
        const bool found = IsFolder(path);
        job.post([isFolder, found] { *isFolder = found; });
    };
    spec.done = [this, isFolder, answer = std::move(answer), stopped = std::move(stopped)](bool wasStopped) {
        // Cleared before the callbacks run: an answer may start another check, and clearing
        // afterwards would wipe out the new job's id.
        checkJob_ = 0;
        if (!wasStopped)
            answer(*isFolder);
        else if (stopped)
            stopped();
    };
    checkJob_ = main_.jobs().start(std::move(spec));
}

void BrowserPanel::applyTree()
{
    const QString root = modelPath(root_);
    tvBrowser_->setRootIndex(fsModel_->setRootPath(root));
    if (path_ != root_) {
        // The root is set before this, as the folder is looked for in the tree below it. An
        // invalid index leaves the current row as it is.
        const QModelIndex index = fsModel_->revealPath(modelPath(path_));
        if (index.isValid()) {
            tvBrowser_->setCurrentIndex(index);
            tvBrowser_->scrollTo(index);
        }
    } else {
        // The root folder is not a row in its own tree, so there is nothing to select.
        tvBrowser_->clearSelection();
    }
    // The drive list names the tree's root.
    auto find = [this] {
        for (int i = 0; i < cboDrives_->count(); ++i)
            if (driveRootOf(cboDrives_->itemText(i)) == root_)
                return i;
        return -1;
    };
    int found = find();
    if (found < 0) {
        // This only starts a job, or does nothing if one is running, so the bare root is added
        // below to have an entry to select now. fillDrives later rebuilds the list around whatever
        // root_ is by then.
        cboDrivesDropDown();  // names the root with its kind once the drives are read
        cboDrives_->addItem(pathToQ(root_));
        found = cboDrives_->count() - 1;
    }
    cboDrives_->setCurrentIndex(found);
}

void BrowserPanel::tvBrowserClick()
{
    WindowState& state = main_.state();
    if (path_.empty())
        path_ = root_;
    // Clicking the folder already listed does nothing. tvBrowserDblClick is the way to list it
    // again.
    if (path_ == state.FLastBrowsedPath)
        return;
    // Recorded before the listing starts, so a repeated call for the same folder returns above.
    state.FLastBrowsedPath = path_;
    main_.ListFolder(IncludeTrailingDelimiter(path_));
}

void BrowserPanel::tvBrowserDblClick()
{
    main_.invalidateThumbnails();
    // The first click of the pair has usually listed the folder already, and tvBrowserClick would
    // return early if it were still remembered as the last one.
    main_.forgetBrowsedFolder();
    main_.tvBrowserClick();
}

void BrowserPanel::cboDrivesDropDown()
{
    // Telling a drive's kind may look at its mount point: read on a worker, and the list
    // (open or not) fills in when the answer comes.
    if (drivesJob_)
        return;
    auto drives = std::make_shared<std::vector<std::string>>();
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    spec.work = [drives](JobControl& job) {
        DriveProbe probe = SystemDriveProbe();
        // The probe's own function is moved into the wrapper before the wrapper takes its place,
        // so the wrapper calls the real check and not itself. Holding job by reference works
        // because DriveLines is called inside this job's work.
        probe.isFolder = [&job, isFolder = std::move(probe.isFolder)](const std::string& mountPoint) {
            job.at(mountPoint);  // the one named should it not answer
            return isFolder(mountPoint);
        };
        std::vector<std::string> found = DriveLines(MountTable(), probe);
        job.post([drives, found = std::move(found)]() mutable { *drives = std::move(found); });
    };
    spec.done = [this, drives](bool stopped) {
        drivesJob_ = 0;
        // A stopped reading leaves the old entries, and the next popup asks again.
        if (!stopped)
            fillDrives(*drives);
    };
    drivesJob_ = main_.jobs().start(std::move(spec));
}

void BrowserPanel::fillDrives(const std::vector<std::string>& drives)
{
    const QSignalBlocker quiet(cboDrives_);
    cboDrives_->clear();
    for (const std::string& d : drives)
        cboDrives_->addItem(pathToQ(d));
    // The selection is found again by root_, not by its old index, since drives may have come or
    // gone in between.
    for (int i = 0; i < cboDrives_->count(); ++i)
        if (driveRootOf(cboDrives_->itemText(i)) == root_) {
            cboDrives_->setCurrentIndex(i);
            return;
        }
    // A root that is not among the drives read still gets an entry: with three drives and no match
    // it is added at index 3 and selected.
    cboDrives_->addItem(pathToQ(root_));
    cboDrives_->setCurrentIndex(cboDrives_->count() - 1);
}

void BrowserPanel::cboDrivesClick(int index)
{
    if (index < 0 || index >= cboDrives_->count())
        return;
    // The root is copied out as text because the list may be refilled before the answer comes, and
    // the index could then mean another drive.
    const std::string root = IncludeTrailingDelimiter(driveRootOf(cboDrives_->itemText(index)));
    whenFolder(root, [this, root](bool isFolder) {
        // A volume that went away meanwhile leaves the tree as it was.
        if (!isFolder)
            return;
        setRootAndPath(root, root);
        main_.tvBrowserClick();
    });
}

void BrowserPanel::NavigateToPath(const std::string& folder)
{
    if (folder.empty())
        return;
    // No stopped callback is passed, so a wait ended by Stop leaves the tree, the tab and the view
    // as they were.
    whenFolder(folder, [this, folder](bool isFolder) {
        if (isFolder) {
            setRootAndPath(driveOf(folder), folder);
        } else {
            main_.dialogs().showMessage(QStringLiteral("Path invalid, going to default!\n\n%1 is not a folder that can be "
                                                       "opened; the browser goes to %2.")
                                            .arg(pathToQ(folder), pathToQ(HomeFolder())));
            // With "/" as root the home folder always lies below it, so the mount table is not
            // consulted.
            setRootAndPath("/", HomeFolder());
        }
        // Both outcomes end here: the folder tab and the list view are brought up before the
        // folder is listed.
        showTab(BrowserTab::tsBrowser);
        main_.showViewPage(ViewPage::List);
        main_.tvBrowserClick();
        main_.SyncViewStyleButtons();
    });
}

QStringList BrowserPanel::dirList() const
{
    QStringList lines;
    for (const std::string& line : dirListPanel_->lines())
        lines << pathToQ(line);
    return lines;
}

void BrowserPanel::dropFiles(const QStringList& paths)
{
    // Pictures are told by their names; which of the others are folders is asked on a worker.
    struct Dropped {
        std::vector<std::string> pictures;
        std::vector<std::string> folders;
    };
    auto dropped = std::make_shared<Dropped>();
    std::vector<std::string> given;
    for (const QString& p : paths)
        given.push_back(pathFromQ(p));
    JobSpec spec;
    spec.name = "reading the dropped files";
    spec.hold = JobHold::List;
    // Progress counts by index: five paths give a maximum of 4, reached at the last one, and an
    // empty drop gives 0 instead of -1.
    spec.progressMax = std::max(0, int(given.size()) - 1);
    spec.work = [given, dropped](JobControl& job) {
        Dropped found;
        // A stop ends the loop but not the hand-over: what was sorted so far is still posted, and
        // done ignores its stop flag.
        for (size_t i = 0; i < given.size() && !job.stopRequested(); ++i) {
            const std::string& p = given[i];
            const std::string ext = ExtractFileExt(p);
            job.at(p);
            // The extension decides first, so the disk is asked only about names without one; a
            // name with an unsupported extension is passed over.
            if (IsSupportedExtension(ext))
                found.pictures.push_back(p);
            else if (ext.empty() && IsFolder(p))
                found.folders.push_back(p);
            job.setProgress(int(i));
        }
        job.post([dropped, found = std::move(found)]() mutable { *dropped = std::move(found); });
    };
    spec.done = [this, dropped](bool) {
        for (const std::string& folder : dropped->folders) {
            // Read afresh for each folder, so one that appears twice in the same drop is added
            // once.
            const QStringList lines = dirList();
            if (std::none_of(lines.begin(), lines.end(), [&](const QString& l) { return SamePath(pathFromQ(l), folder); }))
                dirListPanel_->memDirs->appendPlainText(pathToQ(folder));
        }
        // A drop without pictures leaves the present file list in place.
        if (!dropped->pictures.empty())
            main_.replaceList(std::move(dropped->pictures), ListOrigin::Dropped);
    };
    main_.jobs().start(std::move(spec));
}

} // namespace kalmora
