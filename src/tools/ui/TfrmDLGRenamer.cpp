/*
 * Renames a list of files by a mask, with a live preview, a run that can be stopped and an undo
 * from a journal. Typing starts a timer, whose end starts a preview job that plans on a copy of
 * renamer_. Go drops the preview, plans again in one job, asks about collisions and a missing
 * journal, and only then renames in a second job. Jobs work on copies and reach widgets and
 * members through posted steps or the done callback. running_ locks the dialog from Go until the
 * last step or a refusal.
 */
#include "tools/ui/TfrmDLGRenamer.h"

#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Ribbon.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <unordered_map>

namespace kalmora {

namespace {

// How long typing pauses before the preview is worked out.
constexpr int kPreviewPauseMs = 200;

std::string folderOf(const std::vector<std::string>& files)
{
    if (files.empty())
        return {};
    const size_t slash = files.front().rfind('/');
    return slash == std::string::npos ? files.front() : files.front().substr(0, slash);
}

} // namespace

TfrmDLGRenamer::TfrmDLGRenamer(Dialogs& dialogs, std::vector<std::string> files, QWidget* parent,
                               PictureSizeFunction reader, std::string journalFile)
    : QDialog(parent), dialogs_(dialogs), renamer_(std::move(files), std::move(reader)),
      journalFile_(std::move(journalFile)), jobs_(std::make_unique<JobRunner>())
{
    setObjectName(QStringLiteral("frmDLGRenamer"));
    setWindowTitle(QStringLiteral("Batch file renamer for [%1] files").arg(renamer_.entries().size()));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(669, 627);

    txtMask = new QLineEdit(this);
    txtMask->setObjectName(QStringLiteral("txtMask"));
    txtMask->setPlaceholderText(QStringLiteral("Enter name mask, see below for details"));
    // Each change of the text starts the single-shot timer afresh, so a preview is planned only
    // after 200 ms without typing, not for every letter.
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewPauseMs);
    connect(&previewTimer_, &QTimer::timeout, this, &TfrmDLGRenamer::refreshPreview);
    connect(txtMask, &QLineEdit::textChanged, this, [this] {
        if (!running_)
            previewTimer_.start();
    });

    Label1 = new QLabel(QStringLiteral("%width% - Image Width\n"
                                       "%height% - Image Height\n"
                                       "%LeadZero% - File count + Leading zero <10\n"
                                       "%Lead100% - File count - Leading Zero's <100\n"
                                       "%Size% - File size in bytes"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);

    BitBtn1 = new QPushButton(ThemeIcon("system-run"), QStringLiteral("&Go"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmDLGRenamer::BitBtn1Click);

    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    lbLog->setUniformItemSizes(true);

    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    // Positions are file indexes, so ten files give 0 to 9, the same numbers that the run reports
    // per finished file.
    pbar->setRange(0, std::max(0, int(renamer_.entries().size()) - 1));
    pbar->setValue(0);
    pbar->setTextVisible(false);

    lblSilence = new QLabel(this);
    lblSilence->setObjectName(QStringLiteral("lblSilence"));
    lblSilence->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0)"));
    lblSilence->hide();
    // An empty path means that the silence is over, and it hides the label again.
    connect(jobs_.get(), &JobRunner::notRespondingChanged, this, [this](const QString& path) {
        lblSilence->setText(QStringLiteral("%1 is not responding").arg(path));
        lblSilence->setVisible(!path.isEmpty());
    });

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnUndo = buttons->addButton(QStringLiteral("Undo Last Rename"), QDialogButtonBox::ActionRole);
    btnUndo->setObjectName(QStringLiteral("btnUndo"));
    btnUndo->setIcon(ThemeIcon("edit-undo"));
    // Otherwise this button could become the dialog's default, and Enter could set off an undo.
    btnUndo->setAutoDefault(false);
    connect(btnUndo, &QPushButton::clicked, this, &TfrmDLGRenamer::btnUndoClick);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!running_)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmDLGRenamer::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Mask : "), txtMask);
    form->addRow(QStringLiteral("Variables : "), Label1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(BitBtn1);
    column->addWidget(new QLabel(QStringLiteral("Log Output : "), this));
    column->addWidget(lbLog, 1);
    column->addWidget(pbar);
    column->addWidget(lblSilence);
    column->addWidget(buttons);
    // Fills the log at once with the plan for the mask as it stands, before anything is typed.
    refreshPreview();
}

QStringList TfrmDLGRenamer::logLines() const
{
    QStringList lines;
    for (int i = 0; i < lbLog->count(); ++i)
        lines << lbLog->item(i)->text();
    return lines;
}

QStringList TfrmDLGRenamer::markedLogLines() const
{
    QStringList lines;
    // Marked lines are known by their colour alone, so it has to stay equal to the one that log()
    // sets.
    for (int i = 0; i < lbLog->count(); ++i)
        if (lbLog->item(i)->foreground().color() == QColor(200, 0, 0))
            lines << lbLog->item(i)->text();
    return lines;
}

int TfrmDLGRenamer::selectedLogLine() const { return lbLog->currentRow(); }
QString TfrmDLGRenamer::helpText() const { return Label1->text(); }
QString TfrmDLGRenamer::goCaption() const { return BitBtn1->text(); }
// isHidden looks at the label's own flag; isVisible would also be false while the dialog itself is
// not on screen.
QString TfrmDLGRenamer::silenceText() const { return lblSilence->isHidden() ? QString() : lblSilence->text(); }
// Changing the text goes through textChanged, so it schedules a preview just as typing does.
void TfrmDLGRenamer::setValues(const Values& values) { txtMask->setText(values.mask); }
TfrmDLGRenamer::Values TfrmDLGRenamer::values() const { return {txtMask->text()}; }

void TfrmDLGRenamer::log(const QString& line, bool marked, bool select)
{
    // Giving the list as parent appends the item and leaves its deletion to the list.
    auto* item = new QListWidgetItem(line, lbLog);
    if (marked)
        item->setForeground(QColor(200, 0, 0));
    if (select)
        lbLog->setCurrentItem(item);
}

void TfrmDLGRenamer::refreshPreview()
{
    if (running_)
        return;
    // A plan for an earlier mask must not arrive after this one and overwrite the log and
    // renamer_.
    dropPreview();
    // The worker plans on a copy; the copy comes back with the sizes it read, so that the
    // next plan reads no picture twice.
    auto planner = std::make_shared<Renamer>(renamer_);
    JobSpec spec;
    spec.name = QStringLiteral("Preview");
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    // The mask is read while the lambda is being made, on the dialog's thread, because the worker
    // must not touch the widget.
    spec.work = [this, planner, mask = fromQ(txtMask->text())](JobControl& job) {
        job.at(folderOf(planner->entries()));
        std::vector<PlannedRename> plan = planner->plan(mask);
        job.post([this, planner, plan = std::move(plan)] {
            renamer_ = std::move(*planner);
            showPreview(plan);
        });
    };
    spec.done = [this](bool) { previewJob_ = 0; };
    previewJob_ = jobs_->start(std::move(spec));
}

// Called before a new preview, before Go and before an undo. Stopping the timer matters as much as
// giving up the job: a pending timeout would otherwise start a preview of its own and clear the
// log that the undo has written.
void TfrmDLGRenamer::dropPreview()
{
    previewTimer_.stop();
    jobs_->abandon(previewJob_);
    previewJob_ = 0;
}

void TfrmDLGRenamer::showPreview(const std::vector<PlannedRename>& plan)
{
    lbLog->clear();
    int collisions = 0;
    // The comparison adds 1 or 0, so this counts the colliding names before any line is written.
    for (const PlannedRename& p : plan)
        collisions += p.verdict == RenameVerdict::Collides;
    // No line selected: a selection would hide the colour of a marked line.
    log(QStringLiteral("Preview, nothing renamed yet:"), false, false);
    if (collisions > 0)
        log(QStringLiteral("%1 of the new names collide; Go asks before skipping those files").arg(collisions), true,
            false);
    for (const PlannedRename& p : plan)
        log(toQ(PreviewLine(p)), p.verdict == RenameVerdict::Collides, false);
}

// The one switch between idle and busy. Disabling the button box takes Ok, Cancel and Undo with
// it, while BitBtn1 stays enabled, since it is the way to stop.
void TfrmDLGRenamer::setRunning(bool running)
{
    running_ = running;
    for (QWidget* w : {static_cast<QWidget*>(txtMask), static_cast<QWidget*>(btnUndo), static_cast<QWidget*>(buttons)})
        w->setEnabled(!running);
    // While Go runs its button stops it.
    BitBtn1->setText(running ? QStringLiteral("&Stop") : QStringLiteral("&Go"));
}

void TfrmDLGRenamer::BitBtn1Click()
{
    // runJob_ is the planning job first and the renaming job later, so the same click stops
    // either.
    if (running_) {
        jobs_->stop(runJob_);
        return;
    }
    go();
}

void TfrmDLGRenamer::go()
{
    dropPreview();
    // Stays on across the planning job, the questions and the renaming job. Each way out before
    // the renaming must switch it off again, or the dialog could be neither used nor closed.
    setRunning(true);
    // Fresh sizes: the files may have changed since the preview was made.
    auto planner = std::make_shared<Renamer>(renamer_);
    planner->forgetSizes();
    JobSpec spec;
    spec.name = QStringLiteral("Rename");
    spec.hold = JobHold::Nothing;
    // Filled by the posted step and read by the done callback, both of which run after go() has
    // returned.
    auto plan = std::make_shared<std::vector<PlannedRename>>();
    spec.work = [planner, plan, mask = fromQ(txtMask->text())](JobControl& job) {
        job.at(folderOf(planner->entries()));
        std::vector<PlannedRename> planned = planner->plan(mask);
        job.post([plan, planned = std::move(planned)]() mutable { *plan = std::move(planned); });
    };
    spec.done = [this, plan](bool stopped) {
        runJob_ = 0;
        // Stopped while planning: no file has been renamed, so it is enough to unlock the dialog.
        if (stopped) {
            setRunning(false);
            return;
        }
        // The log is rewritten from the fresh plan, which may differ from the last preview, so
        // that the question refers to what is on screen. On no, nothing is renamed.
        if (HasCollisions(*plan)) {
            showPreview(*plan);
            int count = 0;
            for (const PlannedRename& p : *plan)
                count += p.verdict == RenameVerdict::Collides;
            if (!dialogs_.askQuestion(QStringLiteral("The new names of %1 files collide with other names (see the "
                                                     "log). Skip those files and rename the others?")
                                          .arg(count))) {
                setRunning(false);
                return;
            }
        }
        // The journal is prepared before the first rename, so that the user can still decline
        // while every file has its old name. On yes the run goes ahead without a journal.
        auto journal = std::make_shared<RenameJournal>(journalFile_);
        const Outcome ready = journal->prepare();
        const bool journaled = ready.ok();
        if (!journaled
            && !dialogs_.askQuestion(QStringLiteral("The undo journal cannot be written (%1).\n"
                                                    "Rename without a way to undo?")
                                         .arg(toQ(ready.text())))) {
            setRunning(false);
            return;
        }
        run(*plan, journaled, std::move(journal));
    };
    runJob_ = jobs_->start(std::move(spec));
}

void TfrmDLGRenamer::run(const std::vector<PlannedRename>& plan, bool journaled, std::shared_ptr<RenameJournal> journal)
{
    lbLog->clear();
    // Ranged over the plan, because entryDone reports indexes into the plan.
    pbar->setRange(0, std::max(0, int(plan.size()) - 1));
    pbar->setValue(0);
    // The run works on a copy of the list, which takes the place of the dialog's at the end.
    auto renamer = std::make_shared<Renamer>(renamer_);
    auto renamed = std::make_shared<std::vector<PathMove>>();
    JobSpec spec;
    spec.name = QStringLiteral("Rename");
    spec.hold = JobHold::Nothing;
    // The plan is captured by value, as run() returns long before the job ends. The journal
    // pointer is null when the user agreed to go without undo, and the captured copy keeps a real
    // journal alive for the length of the job.
    spec.work = [this, renamer, renamed, plan, journal = journaled ? journal : nullptr](JobControl& job) {
        RenameCallbacks callbacks;
        callbacks.log = [this, &job](const std::string& line) {
            job.post([this, text = toQ(line)] { log(text); });
        };
        // i is the file just finished, so the next one is announced as the place being worked on.
        // With three files, i = 2 has no successor and announces nothing. Holding job and plan by
        // reference is fine here, because the callbacks are used only during renamer->run below.
        callbacks.entryDone = [this, &job, &plan](int i) {
            if (size_t(i) + 1 < plan.size())
                job.at(plan[size_t(i) + 1].oldPath);
            job.post([this, i] { pbar->setValue(i); });
        };
        callbacks.stop = job.stopFlag();
        // entryDone announces only the files after the first, so the first is announced here.
        if (!plan.empty())
            job.at(plan.front().oldPath);
        std::vector<PathMove> done = renamer->run(plan, journal.get(), callbacks);
        job.post([renamed, done = std::move(done)]() mutable { *renamed = std::move(done); });
    };
    // A stop is not told apart: the files renamed up to then have their new names, so the list is
    // taken over and the moves are reported either way.
    spec.done = [this, renamer, renamed](bool) {
        runJob_ = 0;
        // Taken over before the dialog is unlocked, so that the next preview or undo starts from
        // the names now on disk.
        renamer_ = std::move(*renamer);
        pbar->setValue(0);
        setRunning(false);
        if (filesChanged_)
            filesChanged_({std::move(*renamed), {}});
    };
    runJob_ = jobs_->start(std::move(spec));
}

void TfrmDLGRenamer::btnUndoClick()
{
    if (running_)
        return;
    dropPreview();
    lbLog->clear();
    // Runs directly on the dialog's thread, not as a job, so the window waits until it returns.
    const UndoReport report = UndoLastRename(journalFile_);
    // No journal and no problems means that there was nothing to do; with problems the report goes
    // on, so that they are shown.
    if (!report.hadJournal && report.problems.empty()) {
        log(QStringLiteral("Nothing to undo"));
        return;
    }
    log(report.cutShort ? QStringLiteral("Undoing the last rename (a run that was cut short)")
                        : QStringLiteral("Undoing the last rename"));
    // Keyed by the new path, because that is what the dialog's entries hold after a run. With
    // a.jpg renamed to b.jpg, the entry b.jpg is found and set back to a.jpg. Undone files that
    // are not in this dialog's list simply match no entry.
    std::unordered_map<std::string, std::string> oldOf;
    for (const auto& [oldPath, newPath] : report.undone) {
        oldOf.emplace(newPath, oldPath);
        log(pathToQ(newPath) + QStringLiteral(" - Renamed back to ") + pathToQ(oldPath));
    }
    for (size_t i = 0; i < renamer_.entries().size(); ++i)
        if (const auto it = oldOf.find(renamer_.entries()[i]); it != oldOf.end())
            renamer_.setEntry(int(i), it->second);
    if (filesChanged_)
        filesChanged_(RenamedBack(report));
    for (const std::string& problem : report.problems)
        log(QStringLiteral("Could not undo! - ") + toQ(problem), true);
    // No preview is started afterwards, so the report stays in the log until the mask changes or
    // another action clears it.
    log(QStringLiteral("Undo complete: %1 renamed back, %2 not").arg(report.undone.size()).arg(report.problems.size()));
}

// Escape and the window's close button end up here as well as Cancel, so this one test keeps the
// dialog open while a job works on its files.
void TfrmDLGRenamer::reject()
{
    // The list of files is the run's until it ends: Stop ends it between files.
    if (!running_)
        QDialog::reject();
}

// Turns each pair round: a rename from a.jpg to b.jpg that was undone is a move from b.jpg to
// a.jpg. Passing the pairs on as they are would tell listeners that the files had been renamed
// once more.
FileChanges RenamedBack(const UndoReport& report)
{
    FileChanges changes;
    for (const auto& [oldPath, newPath] : report.undone)
        changes.moved.emplace_back(newPath, oldPath);
    return changes;
}

} // namespace kalmora
