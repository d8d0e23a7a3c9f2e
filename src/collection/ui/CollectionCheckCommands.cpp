// Checking the collection against the disk and finding its moved pictures: Scan and
// Verify Collection, the commands that read every picture a collection names.
#include "collection/ui/CollectionCommands.h"

#include "collection/CollectionCheck.h"
#include "collection/ui/CollectionSession.h"
#include "collection/ui/FileErrorGuard.h"
#include "collection/ui/TfrmDLGScanner.h"
#include "collection/ui/TfrmDLGVerifyReport.h"
#include "collection/ui/VerifyJob.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "workspace/MainContext.h"
#include "platform/QtBridge.h"

#include <QLineEdit>
#include <unordered_set>

namespace kalmora {

void CollectionCommands::actCollectionScanExecute()
{
    if (busy_)
        return;
    TfrmDLGScanner dlg(main_.dialogs(), main_.jobs(), environment().dateText, environment().timeText, main_.window());
    dlg.setEnvironment(environment());
    // A scan may outlive the dialog (closed while it ran) and this object as well.
    QPointer<CollectionCommands> self(this);
    dlg.setFilesChangedHandler([self](FileChanges changes) {
        if (self)
            self->main_.filesChanged(std::move(changes));
    });
    dlg.setLeftScanHandler([self](const std::string& relinked) {
        if (!self)
            return;
        self->busy_ = false;
        if (!relinked.empty() && self->isOpen() && self->collectionFile() == relinked)
            self->OpenCollection(relinked);
    });
    if (isOpen()) {
        // The scan may rewrite the file: nothing of ours may be pending over it.
        if (!guarded(main_.dialogs(), QStringLiteral("write the collection file %1").arg(inQuotes(collectionFile())),
                     [&] { collection()->update(); }))
            return;
        TfrmDLGScanner::Values fields = dlg.values();
        fields.collectionFile = pathToQ(collectionFile());
        dlg.setValues(fields);
    }
    const bool ok = main_.dialogs().exec(dlg) == QDialog::Accepted;
    // Closed while it ran: the collection commands wait for its end, which may relink.
    busy_ = dlg.isScanning();
    // After a relink the file changed under us: read it again even after Cancel, so that
    // the stale copy in memory is never written over it.
    const bool sameFile = pathFromQ(dlg.values().collectionFile) == collectionFile() && !collectionFile().empty();
    if ((ok && sameFile) || (isOpen() && dlg.relinked(collectionFile())))
        OpenCollection(collectionFile());
}

void CollectionCommands::actCollectionVerifyExecute()
{
    if (busy_)
        return;
    if (!isOpen()) {
        main_.dialogs().showMessage(QStringLiteral("Open a collection first: Verify Collection checks the open one."));
        return;
    }
    // The check reads the file on a worker thread: what is pending here goes to it first.
    if (!guarded(main_.dialogs(), QStringLiteral("write the collection file %1").arg(inQuotes(collectionFile())),
                 [&] { collection()->update(); }))
        return;
    auto* job = new VerifyJob(main_, *session_, collectionFile(), environment(), this);
    connect(job, &VerifyJob::finished, this, [this, job] {
        busy_ = false;
        const std::optional<VerifyReport> report = job->report();
        job->deleteLater();
        if (report)
            showVerifyReport(*report);
        emit verifyFinished();
    });
    busy_ = true;
    verifyJob_ = job;
    job->start();
}

VerifyJob* CollectionCommands::verifyJob() const
{
    return verifyJob_ && verifyJob_->running() ? verifyJob_.data() : nullptr;
}

void CollectionCommands::showVerifyReport(const VerifyReport& report)
{
    TfrmDLGVerifyReport dlg(report, pathToQ(collectionFile()), main_.window());
    const int result = main_.dialogs().exec(dlg);
    if (result == TfrmDLGVerifyReport::SelectInList) {
        std::vector<std::string> present;
        std::unordered_set<std::string> seen;
        for (const VerifyProblem& p : report.problems)
            if (FileExists(p.path) && seen.insert(PathKey(p.path)).second)
                present.push_back(p.path);
        main_.replaceList(std::move(present), ListOrigin::CheckReport);
    } else if (result == TfrmDLGVerifyReport::FindMissing) {
        actCollectionScanExecute();
    }
}

} // namespace kalmora
