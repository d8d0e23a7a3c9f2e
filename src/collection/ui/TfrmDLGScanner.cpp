/*
 * Takes a collection file, two folders and four options, and runs a scan as a background job whose
 * log lines and progress come back to the dialog. The click handler copies everything the job
 * needs out of the widgets, since the worker must not touch them; the worker posts each change
 * back through a guarded pointer to the dialog. The report travels in a shared slot that the job's
 * end reads: scanDone handles it while the dialog stands, and a shorter path does so once the
 * dialog is gone. Either way moved files are told first, then relinking is offered, then the
 * journal of moves is closed unless that relink failed.
 */
#include "collection/ui/TfrmDLGScanner.h"

#include "collection/CollectionRelink.h"
#include "collection/ui/DialogParts.h"
#include "collection/ui/FileErrorGuard.h"
#include "foundation/AtomicFile.h"
#include "foundation/Paths.h"

#include "platform/ui/Dialogs.h"
#include "platform/QtBridge.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPointer>
#include <sys/stat.h>

namespace kalmora {

namespace {

// Only after the worker found the file and both folders given does the scan start.
struct ScanStart {
    std::string file;
    // Whether the two fields held any text at the click. The worker tests these only after it has
    // found the collection file, which keeps the order of the refusals.
    bool searchGiven = false, outputGiven = false;
    // Made at the click, so it carries the time Go was pressed and not the time the worker got to
    // it.
    QString startLine;
    ScanOptions options;
};

// The first check that fails, as its log line; empty when the folders are there.
QString missingFolder(JobControl& job, const ScanOptions& options)
{
    // The search folder comes first, so when both are missing only that one is logged.
    for (const auto& [dir, what] : {std::pair{options.searchDir, "search"}, std::pair{options.outputDir, "output"}}) {
        job.at(dir);
        struct stat st {};
        // stat follows symbolic links, so a link to a folder passes, while a plain file at that
        // path gets the same message as a missing one.
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QStringLiteral("Unable to continue...The %1 directory %2 doesn't exist!")
                .arg(QLatin1String(what), inQuotes(dir));
    }
    return {};
}

// Lists the old and new path of each picture that was moved. Results with another outcome, such as
// a copy, are left out because the file at the old path did not go away.
FileChanges movedBy(const ScanReport& report)
{
    FileChanges moved;
    for (const ScanEntryResult& r : report.results)
        if (r.gathered == GatherOutcome::Moved && !r.target.empty())
            moved.moved.emplace_back(r.foundAt, r.target);
    return moved;
}

// Asks whether the collection's entries should point at what the scan gathered; the
// number of entries changed, none when not asked, declined or not written.
// nullopt when the user keeps the entries or there is nothing to point at; *failed when
// the collection could not be written (a scan's journal then stays for the next run).
std::optional<size_t> offerRelink(Dialogs& dialogs, const std::string& file, const CollectionEnvironment& env,
                                  const ScanReport& report, bool* failed = nullptr)
{
    // The tests run left to right, so the user is not asked after a scan that ended in an error or
    // gathered nothing.
    if (!report.error.empty() || !report.anyGathered() ||
        !dialogs.askQuestion(QStringLiteral("Should the collection's entries point to the gathered files?")))
        return std::nullopt;
    // Declared outside the lambda because guarded gives back only success or failure; the count
    // has to get out by reference.
    size_t changed = 0;
    if (!guarded(dialogs, QStringLiteral("write the collection file %1").arg(inQuotes(file)), [&] {
            CollectionFile collection(file, env);
            changed = RelinkCollection(collection, report.results);
        })) {
        // The one path that sets the flag. Declining leaves it as the caller set it, so callers
        // start with false and can tell "no" from "could not write", although both return nullopt.
        if (failed)
            *failed = true;
        return std::nullopt;
    }
    // May be 0: the user agreed but no entry needed a change. That differs from nullopt, and
    // scanDone logs a line for it.
    return changed;
}

} // namespace

// Builds the widgets in their idle state: Go enabled, Stop disabled, all options ticked. The
// environment and the handlers can be replaced through their setters afterwards; a scan copies
// them at the click, so a later change does not reach the job already running.
TfrmDLGScanner::TfrmDLGScanner(Dialogs& dialogs, JobRunner& jobs, std::function<std::string()> dateText,
                               std::function<std::string()> timeText, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), jobs_(jobs), dateText_(std::move(dateText)), timeText_(std::move(timeText)),
      env_(CollectionEnvironment::system())
{
    // Copied from the members, as the parameters were already moved from in the initialiser list.
    env_.dateText = dateText_;
    env_.timeText = timeText_;
    setObjectName(QStringLiteral("frmDLGScanner"));
    setWindowTitle(QStringLiteral("Collection Scan for Files"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto makeEdit = [this](const char* name, const char* hint) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setToolTip(QString::fromLatin1(hint));
        return edit;
    };
    feCollectionFile = makeEdit("feCollectionFile", "Select the filename of the collection to use for searching");
    deSearchDir = makeEdit("deSearchDir", "Select the directory to search for collection files");
    deOutputDir = makeEdit("deOutputDir", "Select the directory to output found files to");
    connect(feCollectionFile, &QLineEdit::textChanged, this, &TfrmDLGScanner::feCollectionFileChange);
    connect(feCollectionFile, &QLineEdit::editingFinished, this, &TfrmDLGScanner::feCollectionFileEditingDone);

    // The handler may be a member function or a lambda; connect accepts both with this as the
    // receiver, so the connection ends with the dialog.
    auto browseButton = [this](auto handler) {
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("..."));
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };

    // The row order is a contract: setValues, values and chosenOptions all address these options
    // by row, 0 for the filename check up to 3 for recursion. Reordering the captions alone would
    // switch the wrong option.
    chklbOptions = new QListWidget(this);
    chklbOptions->setObjectName(QStringLiteral("chklbOptions"));
    for (const char* option : {"Use filename in check", "Move files when found", "Append Category name to output path",
                               "Recurse search directory"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(option), chklbOptions);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows its box only once it has a check state; the flag alone is not enough.
        item->setCheckState(Qt::Checked);
        item->setSizeHint(QSize(0, 17));
    }
    // Four rows of 17 pixels plus the frame at top and bottom and 2 to spare, so no scroll bar is
    // needed: with a frame of 1 that is 68 + 2 + 2 = 72. A fifth option needs the 4 changed too.
    chklbOptions->setFixedHeight(4 * 17 + 2 * chklbOptions->frameWidth() + 2);

    auto* grid = new QGridLayout;
    grid->addWidget(boldLabel(QStringLiteral("Collection Filename : "), this, true), 0, 0);
    grid->addWidget(feCollectionFile, 0, 1);
    grid->addWidget(browseButton(&TfrmDLGScanner::browseCollection), 0, 2);
    grid->addWidget(boldLabel(QStringLiteral("Search Directory"), this, true), 1, 0);
    grid->addWidget(deSearchDir, 1, 1);
    grid->addWidget(browseButton([this] { browseFolder(deSearchDir); }), 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("Output Directory : "), this, true), 2, 0);
    grid->addWidget(deOutputDir, 2, 1);
    grid->addWidget(browseButton([this] { browseFolder(deOutputDir); }), 2, 2);
    grid->addWidget(boldLabel(QStringLiteral("Options : "), this, true), 3, 0, Qt::AlignTop);
    grid->addWidget(chklbOptions, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    btnOK = new QPushButton(QStringLiteral("&Go"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter in a
    // path field could start a scan.
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDLGScanner::btnOKClick);

    auto* logHeading = new QLabel(QStringLiteral("Output Log : "), this);
    logHeading->setAlignment(Qt::AlignCenter);
    QFont f = logHeading->font();
    f.setBold(true);
    logHeading->setFont(f);
    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));

    auto makeBar = [this](const char* name) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QString::fromLatin1(name));
        // The worker sends whole percentages, so the range stays fixed whatever the number of
        // categories or entries.
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    };
    pbar_cat = makeBar("pbar_cat");
    pbar_file = makeBar("pbar_file");

    btnStop = new QPushButton(QStringLiteral("&Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    btnStop->setAutoDefault(false);
    connect(btnStop, &QPushButton::clicked, this, &TfrmDLGScanner::btnStopClick);
    btnSaveLog = new QPushButton(QStringLiteral("Save &Log..."), this);
    btnSaveLog->setObjectName(QStringLiteral("btnSaveLog"));
    btnSaveLog->setAutoDefault(false);
    connect(btnSaveLog, &QPushButton::clicked, this, &TfrmDLGScanner::saveLog);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(btnOK);
    layout->addWidget(logHeading);
    layout->addWidget(lbLog, 1);
    layout->addWidget(pbar_cat);
    layout->addWidget(pbar_file);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnStop);
    bottom->addWidget(btnSaveLog);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    setFixedSize(663, 581);
}

// Only asks the job to stop. The buttons change back in scanDone, when the job has really ended.
void TfrmDLGScanner::btnStopClick()
{
    if (scanning_)
        jobs_.stop(job_);
}

void TfrmDLGScanner::setValues(const Values& values)
{
    feCollectionFile->setText(values.collectionFile);
    deSearchDir->setText(values.searchDir);
    deOutputDir->setText(values.outputDir);
    // Listed in the row order of chklbOptions, so the index is the row.
    const bool options[] = {values.useFileName, values.move, values.perCategory, values.recurse};
    for (int row = 0; row < 4; ++row)
        chklbOptions->item(row)->setCheckState(options[row] ? Qt::Checked : Qt::Unchecked);
}

TfrmDLGScanner::Values TfrmDLGScanner::values() const
{
    // The texts are given back as typed, without trimming, and the options follow in row order to
    // match the fields of Values.
    return {feCollectionFile->text(), deSearchDir->text(), deOutputDir->text(),
            optionChecked(0),         optionChecked(1),    optionChecked(2), optionChecked(3)};
}

int TfrmDLGScanner::selectedLogLine() const { return lbLog->currentRow(); }
int TfrmDLGScanner::categoryProgress() const { return pbar_cat->value(); }
int TfrmDLGScanner::fileProgress() const { return pbar_file->value(); }
bool TfrmDLGScanner::canGo() const { return btnOK->isEnabled(); }
bool TfrmDLGScanner::canStop() const { return btnStop->isEnabled(); }
QString TfrmDLGScanner::goCaption() const { return btnOK->text(); }

QStringList TfrmDLGScanner::optionCaptions() const
{
    QStringList captions;
    for (int row = 0; row < chklbOptions->count(); ++row)
        captions << chklbOptions->item(row)->text();
    return captions;
}

// A scan still running was told to stop by done(); it ends on its own.
TfrmDLGScanner::~TfrmDLGScanner() = default;

// Selecting the new line makes the last row the current one, which is what selectedLogLine reports
// after each addition.
void TfrmDLGScanner::AddLogLine(const QString& text)
{
    lbLog->addItem(text);
    lbLog->setCurrentRow(lbLog->count() - 1);
    lbLog->scrollToItem(lbLog->item(lbLog->count() - 1));
}

QStringList TfrmDLGScanner::logLines() const
{
    QStringList lines;
    for (int i = 0; i < lbLog->count(); ++i)
        lines << lbLog->item(i)->text();
    return lines;
}

void TfrmDLGScanner::btnOKClick()
{
    // The slot is public, so it can be called while Go is disabled; a second run would overwrite
    // job_ and journal_ of the first.
    if (scanning_)
        return;
    // Tested here because it needs no disk access; the other refusals are left to the worker.
    if (feCollectionFile->text().isEmpty()) {
        AddLogLine(QStringLiteral("Unable to continue...No collection file given!"));
        return;
    }
    ScanStart start;
    start.file = pathFromQ(feCollectionFile->text());
    start.searchGiven = !deSearchDir->text().isEmpty();
    start.outputGiven = !deOutputDir->text().isEmpty();
    start.startLine = QStringLiteral("Starting Scan @ ") + toQ(timeText_()) + QStringLiteral(" on ") + toQ(dateText_());
    // Read now, on the dialog's thread; from here on the job works from this copy and later edits
    // to the fields do not affect it.
    start.options = chosenOptions();
    // An earlier scan of this collection cut short: finished first on the worker, if wanted.
    std::vector<InterruptedScan> left = FindInterruptedScans(AbsolutePath(start.file));
    // A "no" drops that scan at once. The others stay in the list, which moves into the job and is
    // worked off before the new scan.
    for (InterruptedScan& scan : left)
        if (!dialogs_.askQuestion(toQ(InterruptedScanLine(scan)) +
                                  QStringLiteral(".\n\nShould the collection's entries point to them now?")))
            DropInterruptedScan(scan);
    // Shared by the dialog, the worker and the end handler, so it outlives the dialog. It stays
    // null when files are copied, and every later use tests for that.
    std::shared_ptr<ScanJournal> journal;
    if (start.options.move) {
        journal = std::make_shared<ScanJournal>();
        // The journal has to exist before the first file moves. If it cannot be started the scan
        // does not start either, and no dialog state has been changed yet.
        if (const Outcome begun = journal->begin(start.file, start.options.outputDir, RelinkIntent::Ask); !begun) {
            AddLogLine(QStringLiteral("Unable to continue...") + toQ(begun.text()));
            return;
        }
    }
    journal_ = journal;
    // Kept apart from the field, which can be edited during the scan; scanDone must relink the
    // collection that was scanned.
    scannedFile_ = start.file;
    // Set before the job starts, so that Stop, closing and a second Go already see a running scan.
    scanning_ = true;
    btnOK->setEnabled(false);
    btnStop->setEnabled(true);

    // The checks that touch the disk run on the worker too, in the order of their lines.
    // Every effect reaches the widgets through the runner, in order, while the dialog stands.
    QPointer<TfrmDLGScanner> self(this);
    // Stays empty unless the worker gets past its checks, which is how the end handler tells a
    // refused scan from one that ran. Shared because the dialog may be gone by then.
    auto outcome = std::make_shared<std::optional<ScanReport>>();
    JobSpec spec;
    spec.name = QStringLiteral("Collection Scan");
    spec.hold = JobHold::Nothing;
    // The lambda is mutable because the interrupted scans it holds are handed on as non-const. The
    // environment is a copy, so the worker does not read the dialog's own.
    spec.work = [self, start, env = env_, outcome, journal, left = std::move(left)](JobControl& job) mutable {
        const auto log = [&](QString line) {
            // The line is moved into the posted call, and the dialog is tested when that call runs
            // and not when it is posted, as it may close in between.
            job.post([self, line = std::move(line)] {
                if (self)
                    self->AddLogLine(line);
            });
        };
        job.at(start.file);
        QString refused;
        if (!FileExists(start.file))
            refused = QStringLiteral("Unable to continue...Collection file doesn't exist!");
        else if (!start.searchGiven)
            refused = QStringLiteral("Unable to continue...No search directory given!");
        else if (!start.outputGiven)
            refused = QStringLiteral("Unable to continue...Please supply an output directory!");
        // Returning before a report is posted leaves the outcome empty, so scanDone takes its
        // "nothing moved" branch. The missing folder check below relies on the same.
        if (!refused.isEmpty())
            return log(refused);
        log(start.startLine);
        log(QString(59, QLatin1Char('=')));
        if (const QString missing = missingFolder(job, start.options); !missing.isEmpty())
            return log(missing);

        // Takes a pointer to the member so that the worker never reads the dialog; the bar is
        // looked up only after the dialog was found alive. Integer division rounds down: 3 of 8
        // shows 37, and a total of 0 shows 100, as there is nothing left to do.
        const auto bar = [&](QProgressBar* TfrmDLGScanner::*which, size_t done, size_t total) {
            job.post([self, which, value = total ? int(done * 100 / total) : 100] {
                if (self)
                    (self.data()->*which)->setValue(value);
            });
        };
        // 0 of 1 gives 0, which clears what an earlier scan left in the bars.
        bar(&TfrmDLGScanner::pbar_cat, 0, 1);
        bar(&TfrmDLGScanner::pbar_file, 0, 1);
        ScanCallbacks callbacks;
        callbacks.stop = job.stopFlag();
        callbacks.category = [&](size_t c, size_t n, const std::string&) { bar(&TfrmDLGScanner::pbar_cat, c, n); };
        callbacks.entry = [&](size_t e, size_t n) { bar(&TfrmDLGScanner::pbar_file, e, n); };
        callbacks.result = [&](const ScanEntryResult& r) {
            // An entry that was not found has no place on disk, so its own name stands in.
            job.at(r.foundAt.empty() ? r.entry : r.foundAt);
            log(toQ(ScanLogLine(r)));
        };
        callbacks.note = [&](const std::string& line) { log(toQ(line)); };
        // Set only for a moving scan. The journal learns of the move and its target beforehand, so
        // that a scan cut short can be picked up by a later run.
        if (journal)
            callbacks.beforeMove = [&](const ScanEntryResult& r, const std::string& target) {
                return journal->noteMove(r, target);
            };
        ScanReport report;
        // An exception becomes the report's error text. A report is then still posted, so the end
        // handler treats this as a scan that failed and not as one refused by the checks.
        try {
            CollectionFile collection(start.file, env);
            // Earlier scans are finished on the collection object that the new scan then uses, so
            // their relinking comes before its search.
            for (InterruptedScan& scan : left)
                if (scan.journal) {
                    const std::string line = InterruptedScanLine(scan) + ": " + RelinkedLine(FinishInterruptedScan(collection, scan));
                    // The set of relinked collections belongs to the dialog, so it is changed in
                    // the posted call and not on the worker.
                    job.post([self, file = start.file, line = toQ(line)] {
                        if (self) {
                            self->AddLogLine(line);
                            self->relinked_.insert(file);
                        }
                    });
                }
            report = ScanCollection(collection, start.options, callbacks);
        } catch (const std::exception& e) {
            report.error = "Unable to continue...\"" + start.file + "\": " + e.what();
        }
        // Posted instead of written directly, so the report arrives behind all the log lines and
        // is not written while the dialog's side reads it.
        job.post([outcome, report = std::move(report)]() mutable { *outcome = std::move(report); });
    };
    // The dialog may be gone by the end: what the scan moved is told all the same, and
    // the gathered files are still offered for relinking.
    spec.done = [self, outcome, dialogs = &dialogs_, file = start.file, env = env_, filesChanged = filesChanged_,
                 leftEnded = leftScanEnded_, journal](bool) {
        if (self) {
            self->scanDone(*outcome);
            return;
        }
        // The dialog is gone, so there is no log to write to; the handlers were copied at the
        // click and still work. The Dialogs object is held by plain pointer and has to outlive the
        // job.
        std::optional<size_t> changed;
        bool failed = false;
        // Empty when a check refused the scan: nothing moved, so only the journal is closed and
        // the handler told.
        if (*outcome) {
            if (filesChanged)
                filesChanged(movedBy(**outcome));
            changed = offerRelink(*dialogs, file, env, **outcome, &failed);
        }
        // A relink that failed leaves its journal to the next open.
        if (journal && !failed)
            journal->finish();
        // Told in every case, also after a refused scan. The path is passed only if at least one
        // entry changed; declined, failed or 0 changes give an empty string.
        if (leftEnded)
            leftEnded(changed.value_or(0) > 0 ? file : std::string());
    };
    job_ = jobs_.start(std::move(spec));
}

bool TfrmDLGScanner::optionChecked(int row) const
{
    return chklbOptions->item(row)->checkState() == Qt::Checked;
}

// Reads the same rows as values(), but turns the folder texts into the path form the scan works
// with.
ScanOptions TfrmDLGScanner::chosenOptions() const
{
    ScanOptions options;
    options.searchDir = pathFromQ(deSearchDir->text());
    options.outputDir = pathFromQ(deOutputDir->text());
    options.useFileName = optionChecked(0);
    options.move = optionChecked(1);
    options.perCategory = optionChecked(2);
    options.recurse = optionChecked(3);
    return options;
}

// Ends a scan while the dialog still stands. The report is empty when a check refused the scan;
// otherwise it may carry an error, a stopped run or a full one. The buttons are reset first, so
// each of these leaves the dialog ready for another Go.
void TfrmDLGScanner::scanDone(const std::optional<ScanReport>& report)
{
    scanning_ = false;
    btnOK->setEnabled(true);
    btnStop->setEnabled(false);
    bool failed = false;
    if (!report) {
        // A check failed before the scan began (its line is in the log): nothing moved.
        if (journal_)
            journal_->finish();
        journal_.reset();
        return;
    }
    // Told before the error is looked at and before the relink question, since files that moved
    // have moved whatever comes next.
    if (filesChanged_)
        filesChanged_(movedBy(*report));
    if (!report->error.empty()) {
        AddLogLine(toQ(report->error));
    } else {
        AddLogLine(toQ(ScanSummaryLine(report->summary, report->stopped)));
        // Tests whether there is an answer, not whether the count is above 0: a relink that
        // changed 0 entries is logged too, but does not mark the collection as relinked.
        if (const std::optional<size_t> changed = offerRelink(dialogs_, scannedFile_, env_, *report, &failed)) {
            if (*changed > 0)
                relinked_.insert(scannedFile_);
            AddLogLine(toQ(RelinkedLine(*changed)));
        }
    }
    // A relink that failed leaves its journal to the next open.
    if (journal_ && !failed)
        journal_->finish();
    journal_.reset();
    // Comes last, so a listener already sees the final log, relinked() and isScanning(). A scan
    // refused by a check returns earlier and does not emit it.
    emit scanFinished();
}

// accept and reject both end here, as does the window's close button, so this one override covers
// each way of closing.
void TfrmDLGScanner::done(int result)
{
    // Closing never waits for a drive: the scan stops after the file in hand, which is
    // left whole, and ends on its own.
    if (scanning_)
        jobs_.stop(job_);
    QDialog::done(result);
}

void TfrmDLGScanner::saveLog()
{
    const QString path = dialogs_.getSaveFileName(QStringLiteral("Save Log"), QString(),
                                                  QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    std::string text;
    // Every line gets its own line break, the last one too, so an empty log is saved as an empty
    // file.
    for (const QString& line : logLines())
        text += line.toStdString() + "\n";
    if (const Outcome saved = WriteFileAtomically(pathFromQ(path), text, ReplaceMode::Replace); !saved)
        dialogs_.showMessage(QStringLiteral("Kalmora could not save the log.\n\n%1").arg(toQ(saved.text())));
}

void TfrmDLGScanner::browseCollection()
{
    const QString path = dialogs_.getOpenFileName(QStringLiteral("Browse for file"), feCollectionFile->text(),
                                                  QStringLiteral("Kalmora Documents (*.Kalmora)"));
    if (!path.isEmpty())
        feCollectionFile->setText(path);
}

// Serves both folder fields: the field's text is where the browser starts, and a cancelled choice
// leaves it unchanged.
void TfrmDLGScanner::browseFolder(QLineEdit* edit)
{
    const QString dir = dialogs_.getExistingDirectory(QString(), edit->text());
    if (!dir.isEmpty())
        edit->setText(dir);
}

} // namespace kalmora
