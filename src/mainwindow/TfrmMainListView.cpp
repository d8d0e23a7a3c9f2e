// FileList building, the list view's events and the switching between the three views.
#include "mainwindow/TfrmMain.h"

#include "mainwindow/GalleryPage.h"
#include "mainwindow/PictureSizeJob.h"
#include "mainwindow/ThumbnailPage.h"
#include "workspace/FileListBuild.h"
#include "pictures/ThumbnailLoader.h"
#include "platform/QtBridge.h"

#include <QCursor>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <QWidget>
#include <atomic>
#include <future>

namespace kalmora {

void TfrmMain::BuildFileList(const std::vector<std::string>* paths, int icon, bool showListView,
                             std::function<void()> then)
{
    // A second build would replace FileList under the first: refused, the first one finishes.
    if (building_) {
        setStatus("A file list is being built; please wait until it is complete");
        return;
    }
    if (!paths) {
        progressDone();
        return;
    }
    building_ = true;
    // A folder still being listed would add its rows to the built list; a later click lists it anew.
    if (listJob_) {
        jobs_->abandon(std::exchange(listJob_, 0));
        forgetBrowsedFolder();
    }
    if (headerJob_)
        jobs_->abandon(std::exchange(headerJob_, 0));
    lvListView_->hide();
    list_.clear();
    const int n = int(paths->size());
    setStatus("Building File List...please stand by");

    // Each file is looked at (and its tags found) on a worker; FileList changes once, as a
    // whole, on the window's thread: whatever runs meanwhile sees an empty list, never half a one.
    struct Build {
        std::atomic<int> at{-1};
        int shown = -1;
        std::vector<FileRow> rows;
    };
    auto build = std::make_shared<Build>();
    JobSpec spec;
    spec.name = "building the file list";
    spec.hold = JobHold::List;
    spec.progressMax = std::max(0, n - 1);
    spec.dropOnStop = true;  // Stop ends it at once, even on a file that does not answer
    spec.work = [this, paths = *paths, icon, build](JobControl& job) {
        // The tag file is read on another core while the files are looked at; the rows get
        // their tags once both are done. (Where no thread can be had, it is read at the end.)
        std::future<Result<TagLookup>> tagsReading =
            std::async(std::launch::async | std::launch::deferred, [] { return loadTagLookup(); });
        std::vector<FileRow> rows;
        rows.reserve(paths.size());
        const TagLookup none;
        FileExistsInFolders exists;
        for (size_t i = 0; i < paths.size() && !job.stopRequested(); ++i) {
            job.at(paths[i]);
            if (std::optional<FileRow> row = makeFileRow(paths[i], icon, none, &exists))
                rows.push_back(std::move(*row));
            build->at = int(i);
            job.setProgress(int(i));
        }
        Result<TagLookup> tagsRead = tagsReading.get();
        if (!tagsRead)  // without a readable tag file every row simply shows no tags
            job.post([this, tagError = tagsRead.outcome().message()] {
                setStatus(QString("Tags could not be read: %1").arg(QString::fromLocal8Bit(tagError.c_str())));
            });
        const TagLookup tags = std::move(tagsRead).valueOr(TagLookup());
        if (!tags.empty())
            for (FileRow& row : rows)
                row.tags = tags.TagsOfFile(row.fullPath());
        job.post([build, rows = std::move(rows)]() mutable { build->rows = std::move(rows); });
    };
    // Only a change: a silent file keeps its name on the status line.
    spec.tick = [this, build] {
        if (const int at = build->at; at != build->shown) {
            build->shown = at;
            setStatus(QString("Processing file... %1").arg(at));
        }
    };
    spec.done = [this, build, n, showListView, then = std::move(then)](bool stopped) {
        building_ = false;
        const int looked = build->at + 1;
        if (stopped)
            build->rows.clear();
        list_.setRows(std::move(build->rows));
        lvListView_->show();
        if (!list_.isEmpty())
            selectRow(0, true);
        showListHeader({}, QStringLiteral("List View"));
        pbar_->showNow(0);
        if (showListView) {
            showViewPage(ViewPage::List);
            SyncViewStyleButtons();
        }
        newListSteps(true, true);
        setStatus(stopped ? QString("Stopped after %1 of %2 files; the list is left empty").arg(looked).arg(n)
                          : QString("Completed Collation"));
        progressDone();
        for (const std::function<void()>& waiting : std::exchange(afterListing_, {}))
            waiting();
        if (!stopped && then)
            then();
    };
    jobs_->start(std::move(spec));
}

void TfrmMain::replaceList(std::vector<std::string> paths, ListOrigin origin, std::function<void()> then)
{
    const ListOriginTraits traits = traitsOf(origin);
    if (traits.forgetsBrowsedFolder)
        forgetBrowsedFolder();
    BuildFileList(&paths, traits.icon, traits.showListView, std::move(then));
}

void TfrmMain::replaceList(std::vector<FileRow> rows, ListOrigin origin)
{
    const ListOriginTraits traits = traitsOf(origin);
    list_.setRows(std::move(rows));
    if (traits.showListView) {
        showViewPage(ViewPage::List);
        SyncViewStyleButtons();
    }
    newListSteps(traits.thumbHeader, false);
    if (!traits.selectsFirst) {
        ClearSelection();
        state_.FCurrentIndex = 0;
    }
    if (traits.forgetsBrowsedFolder)
        forgetBrowsedFolder();
}

void TfrmMain::newListSteps(bool thumbHeader, bool galleryHeader, bool display)
{
    if (display) {
        if (!list_.isEmpty()) {
            state_.FCurrentIndex = 0;
            selectRow(0, true);
        }
        DisplayPicture(state_.FCurrentIndex);
    }
    if (galleryHeader)
        gallery_->setHeader("Gallery View");
    state_.FThumbsDirty = true;
    thumbListHeader_ = thumbHeader ? "Thumbnail View" : "";
    thumbs_->setHeader(thumbListHeader_);
    thumbs_->setPageLabel("");
    state_.FLastInfoIndex = -1;
    state_.FThumbPageStart = 0;
    if (viewPage() == ViewPage::Thumbs)
        BuildThumbnailPage();
}

int TfrmMain::currentListRow() const
{
    const QModelIndex current = lvListView_->currentIndex();
    return current.isValid() && isRowSelected(current.row()) ? current.row() : selectedRow();
}

void TfrmMain::showListHeader(const std::string& path, const QString& text)
{
    listHeaderPath_ = path;
    lblLVHeader_->setText(text);
}

void TfrmMain::followListHeader()
{
    if (listHeaderPath_.empty())
        return;
    const int row = currentListRow();
    if (row >= 0 && list_.fullPath(row) == listHeaderPath_) {
        state_.FLastInfoIndex = row;  // a sort moved the row; a click on its old place reads anew
        return;
    }
    // The named picture went, or another row became the current one.
    showListHeader({}, QStringLiteral("List View"));
    state_.FLastInfoIndex = -1;
}

void TfrmMain::lvListViewClick()
{
    const int row = currentListRow();
    if (row < 0 || row == state_.FLastInfoIndex)
        return;
    // The header is read on a worker; a later click supersedes it.
    readPictureSizeOf(*jobs_, headerJob_, list_, row, [this, row](const PictureSizeAnswer& read) {
        if (currentListRow() != row)
            return;  // the user moved on meanwhile
        const std::string path = list_.fullPath(row);
        const QString name = pathToQ(list_.row(row).fileName);
        if (read.exists && !read.size.isValid()) {
            setStatus(QString("Unable to read picture %1: %2").arg(name, read.error));
            // Named without a size, so that the header never speaks of the row before.
            showListHeader(path, name);
            return;
        }
        if (read.exists)
            showListHeader(path, QString("%1 (%2 x %3)").arg(name).arg(read.size.width()).arg(read.size.height()));
        state_.FLastInfoIndex = row;
    });
}

void TfrmMain::forgetSortOrder()
{
    sortColumn_ = -1;
    lvListView_->horizontalHeader()->setSortIndicatorShown(false);
}

void TfrmMain::lvListViewColumnClick(int column)
{
    // Ascending only. A click on the sort column sorts again: rows added since are put in place.
    if (column < 0 || column >= FileList::ColumnCount)
        return;
    list_.sortByColumn(column);
    sortColumn_ = column;
    QHeaderView* header = lvListView_->horizontalHeader();
    header->setSortIndicator(column, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
}

void TfrmMain::lvListViewDblClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    state_.FCurrentIndex = row;
    DisplayPicture(row);
    showViewPage(ViewPage::Gallery);
    SyncViewStyleButtons();
}

ActionId TfrmMain::viewStyleAction(int tag)
{
    using enum ActionId;
    static constexpr ActionId views[] = {btnViewStyle_ListView, btnViewStyle_Gallery, btnViewStyle_Thumbs,
                                         btnViewStyle_Other};
    return views[tag];
}

void TfrmMain::SyncViewStyleButtons()
{
    const int page = int(viewPage());
    for (int tag = 0; tag < 4; ++tag)
        action(viewStyleAction(tag))->setChecked(tag == page);
}

void TfrmMain::btnViewStyle_FileListClick(int tag)
{
    showViewPage(ViewPage(tag));
    action(viewStyleAction(tag))->setChecked(true);
    if (tag == 2 && state_.FThumbsDirty) {
        state_.FThumbPageStart = 0;
        state_.FLastInfoIndex = -1;
        // The page starts over: its header says what the list's did, as on any other way in.
        thumbs_->setHeader(thumbListHeader_);
        thumbs_->setPageLabel("");
        BuildThumbnailPage();
    }
    SyncViewStyleButtons();
}

void TfrmMain::btnPopupClick() { popListView_->popup(QCursor::pos()); }

} // namespace kalmora
