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
#include <QtConcurrent/QtConcurrentRun>
#include <sys/stat.h>

namespace kalmora {

TfrmDLGScanner::TfrmDLGScanner(Dialogs& dialogs, std::function<std::string()> dateText,
                               std::function<std::string()> timeText, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), dateText_(std::move(dateText)), timeText_(std::move(timeText)),
      env_(CollectionEnvironment::system())
{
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

    auto browseButton = [this](auto handler) {
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("..."));
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };

    chklbOptions = new QListWidget(this);
    chklbOptions->setObjectName(QStringLiteral("chklbOptions"));
    for (const char* option : {"Use filename in check", "Move files when found", "Append Category name to output path",
                               "Recurse search directory"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(option), chklbOptions);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setSizeHint(QSize(0, 17));
    }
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
    connect(btnStop, &QPushButton::clicked, this, [this] { stop_ = true; });
    btnSaveLog = new QPushButton(QStringLiteral("Save &Log..."), this);
    btnSaveLog->setObjectName(QStringLiteral("btnSaveLog"));
    btnSaveLog->setAutoDefault(false);
    connect(btnSaveLog, &QPushButton::clicked, this, &TfrmDLGScanner::saveLog);
    connect(&watcher_, &QFutureWatcher<ScanReport>::finished, this, &TfrmDLGScanner::scanDone);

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

TfrmDLGScanner::~TfrmDLGScanner()
{
    stop_ = true;
    watcher_.waitForFinished();
}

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
    if (feCollectionFile->text().isEmpty()) {
        AddLogLine(QStringLiteral("Unable to continue...No collection file given!"));
        return;
    }
    if (!FileExists(pathFromQ(feCollectionFile->text()))) {
        AddLogLine(QStringLiteral("Unable to continue...Collection file doesn't exist!"));
        return;
    }
    if (deSearchDir->text().isEmpty()) {
        AddLogLine(QStringLiteral("Unable to continue...No search directory given!"));
        return;
    }
    if (deOutputDir->text().isEmpty()) {
        AddLogLine(QStringLiteral("Unable to continue...Please supply an output directory!"));
        return;
    }
    if (scanning_)
        return;
    AddLogLine(QStringLiteral("Starting Scan @ ") + toQ(timeText_()) + QStringLiteral(" on ") + toQ(dateText_()));
    AddLogLine(QString(59, QLatin1Char('=')));
    startScan();
}

bool TfrmDLGScanner::optionChecked(int row) const
{
    return chklbOptions->item(row)->checkState() == Qt::Checked;
}

void TfrmDLGScanner::startScan()
{
    ScanOptions options;
    options.searchDir = pathFromQ(deSearchDir->text());
    options.outputDir = pathFromQ(deOutputDir->text());
    options.useFileName = optionChecked(0);
    options.move = optionChecked(1);
    options.perCategory = optionChecked(2);
    options.recurse = optionChecked(3);
    for (const auto& [dir, what] : {std::pair{options.searchDir, "search"}, std::pair{options.outputDir, "output"}}) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            AddLogLine(QStringLiteral("Unable to continue...The %1 directory %2 doesn't exist!")
                           .arg(QLatin1String(what), inQuotes(dir)));
            return;
        }
    }
    scannedFile_ = pathFromQ(feCollectionFile->text());
    // An earlier scan of this collection cut short: finished first on the worker, if wanted.
    std::vector<InterruptedScan> left = FindInterruptedScans(AbsolutePath(scannedFile_));
    for (InterruptedScan& scan : left)
        if (!dialogs_.askQuestion(toQ(InterruptedScanLine(scan)) +
                                  QStringLiteral(".\n\nShould the collection's entries point to them now?")))
            DropInterruptedScan(scan);
    journal_.reset();
    if (options.move) {
        journal_ = std::make_unique<ScanJournal>();
        std::string error;
        if (!journal_->begin(scannedFile_, options.outputDir, RelinkIntent::Ask, error)) {
            AddLogLine(QStringLiteral("Unable to continue...") + toQ(error));
            journal_.reset();
            return;
        }
    }
    scanning_ = true;
    stop_ = false;
    btnOK->setEnabled(false);
    btnStop->setEnabled(true);
    pbar_cat->setValue(0);
    pbar_file->setValue(0);

    // Every effect of the worker reaches the widgets through the event loop, in order.
    auto post = [this](auto f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); };
    ScanCallbacks callbacks;
    callbacks.stop = &stop_;
    callbacks.category = [this, post](size_t c, size_t n, const std::string&) {
        post([this, c, n] { pbar_cat->setValue(n ? int(c * 100 / n) : 100); });
    };
    callbacks.entry = [this, post](size_t e, size_t n) {
        post([this, e, n] { pbar_file->setValue(n ? int(e * 100 / n) : 100); });
    };
    callbacks.result = [this, post](const ScanEntryResult& r) {
        post([this, line = toQ(ScanLogLine(r))] { AddLogLine(line); });
    };
    callbacks.note = [this, post](const std::string& line) { post([this, l = toQ(line)] { AddLogLine(l); }); };
    if (journal_)
        callbacks.beforeMove = [journal = journal_.get()](const ScanEntryResult& r, const std::string& target,
                                                          std::string& error) { return journal->noteMove(r, target, error); };
    auto finishLeft = [post, this](CollectionFile& collection, std::vector<InterruptedScan>& scans) {
        for (InterruptedScan& scan : scans)
            if (scan.journal) {
                const std::string line = InterruptedScanLine(scan) + ": " + RelinkedLine(FinishInterruptedScan(collection, scan));
                post([this, l = toQ(line)] {
                    AddLogLine(l);
                    relinked_.insert(scannedFile_);
                });
            }
    };
    watcher_.setFuture(QtConcurrent::run([file = scannedFile_, env = env_, options, callbacks, finishLeft,
                                          left = std::move(left)]() mutable -> ScanReport {
        try {
            CollectionFile collection(file, env);
            finishLeft(collection, left);
            return ScanCollection(collection, options, callbacks);
        } catch (const std::exception& e) {
            ScanReport report;
            report.error = "Unable to continue...\"" + file + "\": " + e.what();
            return report;
        }
    }));
}

void TfrmDLGScanner::scanDone()
{
    const ScanReport report = watcher_.result();
    scanning_ = false;
    btnOK->setEnabled(true);
    btnStop->setEnabled(false);
    FileChanges moved;
    for (const ScanEntryResult& r : report.results)
        if (r.gathered == GatherOutcome::Moved && !r.target.empty())
            moved.moved.emplace_back(r.foundAt, r.target);
    if (filesChanged_)
        filesChanged_(std::move(moved));
    if (!report.error.empty()) {
        AddLogLine(toQ(report.error));
        if (journal_)
            journal_->finish();
    } else {
        AddLogLine(toQ(ScanSummaryLine(report.summary, report.stopped)));
        if (report.anyGathered() &&
            dialogs_.askQuestion(QStringLiteral("Should the collection's entries point to the gathered files?"))) {
            size_t changed = 0;
            const bool ok = guarded(dialogs_, QStringLiteral("write the collection file %1").arg(inQuotes(scannedFile_)),
                                    [&] {
                                        CollectionFile collection(scannedFile_, env_);
                                        changed = RelinkCollection(collection, report.results);
                                    });
            if (ok) {
                if (changed > 0)
                    relinked_.insert(scannedFile_);
                AddLogLine(toQ(RelinkedLine(changed)));
                if (journal_)
                    journal_->finish();
            }
        } else if (journal_) {
            journal_->finish();  // nothing gathered, or the user keeps the entries as they are
        }
    }
    journal_.reset();  // a relink that failed leaves its journal to the next open
    emit scanFinished();
}

void TfrmDLGScanner::stopAndWait()
{
    if (!scanning_)
        return;
    stop_ = true;
    watcher_.waitForFinished();
}

void TfrmDLGScanner::done(int result)
{
    // Closing waits for the file being copied: it is left whole, and nothing after it starts.
    if (scanning_) {
        stopAndWait();
        scanDone();
    }
    QDialog::done(result);
}

void TfrmDLGScanner::saveLog()
{
    const QString path = dialogs_.getSaveFileName(QStringLiteral("Save Log"), QString(),
                                                  QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    std::string text;
    for (const QString& line : logLines())
        text += line.toStdString() + "\n";
    std::string error;
    if (!WriteFileAtomically(pathFromQ(path), text, ReplaceMode::Replace, &error))
        dialogs_.showMessage(QStringLiteral("Kalmora could not save the log.\n\n%1").arg(toQ(error)));
}

void TfrmDLGScanner::browseCollection()
{
    const QString path = dialogs_.getOpenFileName(QStringLiteral("Browse for file"), feCollectionFile->text(),
                                                  QStringLiteral("Kalmora Documents (*.Kalmora)"));
    if (!path.isEmpty())
        feCollectionFile->setText(path);
}

void TfrmDLGScanner::browseFolder(QLineEdit* edit)
{
    const QString dir = dialogs_.getExistingDirectory(QString(), edit->text());
    if (!dir.isEmpty())
        edit->setText(dir);
}

} // namespace kalmora
