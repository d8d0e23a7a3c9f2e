// FileList building, the list view's events and the switching between the three views.
#include "mainwindow/TfrmMain.h"

#include "mainwindow/GalleryPage.h"
#include "mainwindow/ThumbnailPage.h"
#include "workspace/FileListBuild.h"
#include "pictures/ThumbnailLoader.h"
#include "platform/QtBridge.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QTableView>
#include <QToolButton>
#include <QWidget>
#include <filesystem>

namespace kalmora {

namespace {

// Letting messages run costs far more than adding a row; a repaint every few
// milliseconds keeps the window alive without making long lists slow.
constexpr qint64 kPumpIntervalMs = 15;

} // namespace

void TfrmMain::BuildFileList(const std::vector<std::string>* paths, int icon, bool showListView,
                             std::function<void()> then)
{
    // Messages run while the list is built; a second build started from one of them
    // would replace FileList under the first. Refuse it: the first one finishes.
    if (building_) {
        setStatus("A file list is being built; please wait until it is complete");
        return;
    }
    QScopedValueRollback<bool> guard(building_, true);
    if (!paths) {
        progressDone();
        return;
    }

    std::string tagError;
    const TagLookup tags = loadTagLookup(&tagError);
    if (!tagError.empty())  // without a readable tag file every row simply shows no tags
        setStatus(QString("Tags could not be read: %1").arg(QString::fromLocal8Bit(tagError.c_str())));

    lvListView_->hide();
    list_.clear();
    pbar_->show();
    setBrowserEnabled(false);
    const int n = int(paths->size());
    pbar_->setRange(0, std::max(0, n - 1));
    setStatus("Building File List...please stand by");
    pumpMessages();

    std::vector<FileRow> rows;
    rows.reserve(paths->size());
    QElapsedTimer sincePump;
    sincePump.start();
    for (int i = 0; i < n; ++i) {
        if (std::optional<FileRow> row = makeFileRow((*paths)[size_t(i)], icon, tags))
            rows.push_back(std::move(*row));
        if (sincePump.elapsed() >= kPumpIntervalMs || i == n - 1) {
            pbar_->setValue(i);
            setStatus(QString("Processing file... %1").arg(i));
            pumpMessages();
            sincePump.restart();
        }
    }
    // FileList changes once, as a whole: whatever ran in between saw an empty list, never half a one.
    list_.setRows(std::move(rows));

    lvListView_->show();
    if (!list_.isEmpty())
        selectRow(0, true);
    setBrowserEnabled(true);
    lblLVHeader_->setText("List View");
    pbar_->setValue(0);
    if (showListView) {
        showViewPage(ViewPage::List);
        SyncViewStyleButtons();
    }
    newListSteps(true, true);
    setStatus("Completed Collation");
    progressDone();
    if (then)
        then();
}

void TfrmMain::NewListContract(bool thumbHeader) { newListSteps(thumbHeader, false); }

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

void TfrmMain::lvListViewClick()
{
    const QModelIndex current = lvListView_->currentIndex();
    const int row = current.isValid() && isRowSelected(current.row()) ? current.row() : selectedRow();
    if (row < 0 || row == state_.FLastInfoIndex)
        return;
    const std::string path = list_.fullPath(row);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        QString error;
        const QSize size = readPictureSize(pathToQ(path), &error);
        if (!size.isValid()) {
            setStatus(QString("Unable to read picture %1: %2").arg(pathToQ(list_.row(row).fileName), error));
            return;
        }
        lblLVHeader_->setText(QString("%1 (%2 x %3)").arg(pathToQ(list_.row(row).fileName)).arg(size.width()).arg(size.height()));
        pumpMessages();
    }
    state_.FLastInfoIndex = row;
}

void TfrmMain::lvListViewColumnClick(int column)
{
    // Ascending only; the sort column clicked again keeps its order.
    if (column == sortColumn_ || column < 0 || column >= FileList::ColumnCount)
        return;
    list_.sortByColumn(column);
    sortColumn_ = column;
    lvListView_->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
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

void TfrmMain::SyncViewStyleButtons()
{
    const int page = int(viewPage());
    for (int tag = 0; tag < 4; ++tag)
        if (viewButtons_[tag])
            viewButtons_[tag]->setChecked(tag == page);
}

void TfrmMain::btnViewStyle_FileListClick(int tag)
{
    showViewPage(ViewPage(tag));
    if (viewButtons_[tag])
        viewButtons_[tag]->setChecked(true);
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
