// Listing a folder into the file list as a job: the folder is read on a worker and its rows
// come in batches, the first picture shown with the first of them. A new listing
// supersedes one still running, whose rows never reach the list.
#include "mainwindow/TfrmMain.h"

#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "workspace/FileListBuild.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>

namespace kalmora {

namespace {

// Small first, so that a picture shows at once; larger later, so that long folders list fast.
constexpr size_t kFirstBatch = 32;
constexpr qint64 kBatchIntervalMs = 40;
// A batch the window takes in one go: larger ones showed as a pause of the window.
constexpr size_t kMaxBatch = 4096;

} // namespace

void TfrmMain::ListFolder(const std::string& folder)
{
    if (listJob_)
        jobs_->abandon(std::exchange(listJob_, 0));
    list_.clear();
    lvListView_->show();
    listShownFirst_ = false;

    struct Listing {
        std::string error;
        bool listed = true;
    };
    auto outcome = std::make_shared<Listing>();
    JobSpec spec;
    spec.hold = JobHold::Listing;
    spec.work = [this, folder, outcome](JobControl& job) {
        job.at(folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder);
        Result<TagLookup> tagsRead = loadTagLookup();
        const std::string tagError = tagsRead.outcome().message();
        const TagLookup tags = std::move(tagsRead).valueOr(TagLookup());
        // The first rows go as soon as they are read: a long folder shows its first picture
        // while the rest of it is still being read.
        int early = 0;
        WalkWatch watch;
        watch.stop = job.stopFlag();
        watch.found = [&](const std::vector<std::string>& found) {
            if (early > 0 || found.size() < kFirstBatch)
                return;
            std::vector<FileRow> rows;
            for (const std::string& path : found)
                rows.push_back(makeListedRow(path, 0, tags));
            early = int(rows.size());
            job.post([this, rows = std::move(rows)]() mutable { addListedRows(std::move(rows), -1); });
        };
        Result<std::vector<std::string>> read = listFolderPictures(folder, &watch);
        const bool listed = read.ok();
        const std::string error = read.outcome().message();
        const std::vector<std::string> files = std::move(read).valueOr({});
        if (!listed && early > 0) {
            early = 0;
            job.post([this] {  // a listing cut short is no listing: its first rows go too
                list_.clear();
                listShownFirst_ = false;
            });
        }
        const int n = int(files.size());
        job.post([this, n, listed, error, tagError, outcome] {
            outcome->listed = listed;
            outcome->error = error;
            list_.reserve(size_t(n));
            setStatus("Filtering and Building List...");
            if (!tagError.empty())  // without a readable tag file every row simply shows no tags
                setStatus(QString("Tags could not be read: %1").arg(QString::fromLocal8Bit(tagError.c_str())));
            pbar_->show();
            pbar_->setRange(0, std::max(0, n - 1));
            setStatus("Building File List...please stand by");
        });
        std::vector<FileRow> batch;
        QElapsedTimer sinceBatch;
        sinceBatch.start();
        bool first = early == 0;
        for (int i = early; i < n && !job.stopRequested(); ++i) {
            // The listing told each entry's kind: no second look at the files.
            batch.push_back(makeListedRow(files[size_t(i)], 0, tags));
            if ((first && batch.size() >= kFirstBatch) || batch.size() >= kMaxBatch
                || sinceBatch.elapsed() >= kBatchIntervalMs || i == n - 1) {
                job.post([this, rows = std::move(batch), i]() mutable { addListedRows(std::move(rows), i); });
                batch = {};
                first = false;
                sinceBatch.restart();
            }
        }
    };
    spec.done = [this, folder, outcome](bool) {
        listJob_ = 0;
        if (!outcome->listed) {
            forgetBrowsedFolder();  // a later click tries again
            dialogs_->showMessage(QString("Kalmora could not read the folder %1\n\n%2")
                                      .arg(pathToQ(folder), QString::fromLocal8Bit(outcome->error.c_str())));
        }
        showListHeader({}, QStringLiteral("List View"));
        pbar_->showNow(0);
        // The first picture shows already, and the user may have gone on from it meanwhile.
        newListSteps(true, true, !listShownFirst_);
        // The first listing's closing words would tell someone who has just started the program nothing.
        if (std::exchange(firstListing_, false)) {
            const int n = list_.count();
            setStatus(QString("Ready: %1 in %2")
                          .arg(n == 1 ? QString("1 picture") : QString("%1 pictures").arg(n),
                               pathToQ(IncludeTrailingDelimiter(folder))));
        } else {
            setStatus("Completed Collation");
        }
        progressDone();
        for (const std::function<void()>& then : std::exchange(afterListing_, {}))
            then();
        emit folderListed();
    };
    listJob_ = jobs_->start(std::move(spec));
}

void TfrmMain::afterListing(std::function<void()> then)
{
    if (listJob_)
        afterListing_.push_back(std::move(then));
    else
        then();
}

void TfrmMain::addListedRows(std::vector<FileRow> rows, int lastIndex)
{
    const int from = list_.count();
    list_.appendRows(std::move(rows));
    if (lastIndex >= 0) {
        pbar_->step(lastIndex);
        setStatus(QString("Processing file... %1").arg(lastIndex));
    }
    if (!listShownFirst_ && !list_.isEmpty()) {
        // The first picture shows while the rest of the folder still comes: the one the
        // command line named once it is listed, else the folder's first.
        int first = awaitedPicture_.empty() ? 0 : -1;
        for (int i = from; first < 0 && i < list_.count(); ++i)
            if (SamePath(list_.row(i).fileName, awaitedPicture_))
                first = i;
        if (first < 0)
            return;
        listShownFirst_ = true;
        state_.FCurrentIndex = first;
        selectRow(first, true);
        DisplayPicture(first);
    }
}

} // namespace kalmora
