/*
 * Gathers the paths and options of an export and runs it as two jobs in turn, so that neither the
 * look at the collection file nor the export itself holds up the window's thread. btnGoClick takes
 * a copy of the fields, has a worker check the collection, then hands the same copy to
 * exportChecked, which starts the real run. Workers leave the widgets alone: they post closures
 * that fill the log, the bar and a shared result, which the job's done handler reads afterwards.
 * setExporting brackets each job and keeps exporting_, job_ and the buttons in step.
 */
#include "interchange/ui/TfrmDLGExportToSorvane.h"

#include "foundation/FileUtils.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalmora {
namespace {

constexpr int kLabelWidth = 161;

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(kLabelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without this the white Window colour set below would not be painted, as a plain label leaves
    // its background to its parent.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::white);
    label->setPalette(p);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A name picked without an extension gets the field's default one.
QString withDefaultExtension(const QString& name, const QString& extension)
{
    // The suffix is taken from the file name alone, so a dot in a folder's name does not count:
    // "/my.sets/a" becomes "/my.sets/a.Kalmora", while "/my.sets/a.txt" stays as it is. An empty
    // name must stay empty rather than turn into a bare extension.
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + extension;
}

} // namespace

TfrmDLGExportToSorvane::TfrmDLGExportToSorvane(Dialogs& dialogs, JobRunner& jobs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs), jobs_(jobs)
{
    setWindowTitle(QStringLiteral("Export Kalmora to Sorvane"));
    setFixedSize(663, 528);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    // The pointers come in by reference, so the lambda stores the new widgets straight in the
    // dialog's members. The three calls have to run before the object names and connections below,
    // which use those members.
    const auto fileRow = [&](int row, const QString& label, QLineEdit*& edit, QPushButton*& button) {
        edit = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("..."), this);
        button->setFixedWidth(32);
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        line->addWidget(button);
        grid->addWidget(fieldLabel(label, this), row, 0);
        grid->addLayout(line, row, 1);
    };
    fileRow(0, QStringLiteral("Kalmora Filename : "), feKalmora, feKalmoraButton);
    fileRow(1, QStringLiteral("SetLib Filename : "), feSetLib, feSetLibButton);
    fileRow(2, QStringLiteral("Output Filename : "), deOutput, deOutputButton);
    feKalmora->setObjectName(QStringLiteral("feKalmora"));
    feSetLib->setObjectName(QStringLiteral("feSetLib"));
    deOutput->setObjectName(QStringLiteral("deOutput"));

    chkGenerateSetLib = new QCheckBox(QStringLiteral("Generate .SetLib"), this);
    chkGenerateSetLib->setObjectName(QStringLiteral("chkGenerateSetLib"));
    grid->addWidget(fieldLabel(QStringLiteral("Generate .SetLib"), this), 3, 0);
    grid->addWidget(chkGenerateSetLib, 3, 1);
    chkOverwrite = new QCheckBox(QStringLiteral("Overwrite Files?"), this);
    chkOverwrite->setObjectName(QStringLiteral("chkOverwrite"));
    grid->addWidget(fieldLabel(QStringLiteral("Overwrite Files : "), this), 4, 0);
    grid->addWidget(chkOverwrite, 4, 1);

    btnGo = new QPushButton(QStringLiteral("&Make Files"), this);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    auto* goRow = new QHBoxLayout;
    goRow->addStretch(1);
    goRow->addWidget(btnGo);

    auto* logHeading = new QLabel(QStringLiteral("Log : "), this);
    QFont bold = logHeading->font();
    bold.setBold(true);
    logHeading->setFont(bold);
    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    // These limits hold until a run reports its own maximum.
    pbar->setRange(0, 100);
    pbar->setValue(0);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(goRow);
    layout->addWidget(logHeading);
    layout->addWidget(lbLog, 1);
    layout->addWidget(pbar);
    layout->addWidget(buttons);

    connect(feKalmoraButton, &QPushButton::clicked, this, &TfrmDLGExportToSorvane::browseKalmora);
    connect(feSetLibButton, &QPushButton::clicked, this, &TfrmDLGExportToSorvane::browseSetLib);
    connect(deOutputButton, &QPushButton::clicked, this, &TfrmDLGExportToSorvane::browseOutput);
    connect(btnGo, &QPushButton::clicked, this, &TfrmDLGExportToSorvane::btnGoClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmDLGExportToSorvane::Values TfrmDLGExportToSorvane::values() const
{
    // The values go in by position, so their order has to follow SetExportFields. The two flags at
    // the end are both bool: swapped, they would still compile and exchange their meaning.
    return {pathFromQ(feKalmora->text()), pathFromQ(feSetLib->text()), pathFromQ(deOutput->text()),
            chkOverwrite->isChecked(), chkGenerateSetLib->isChecked()};
}

void TfrmDLGExportToSorvane::setValues(const Values& f)
{
    feKalmora->setText(pathToQ(f.collectionFile));
    feSetLib->setText(pathToQ(f.setLibFile));
    deOutput->setText(pathToQ(f.outputDir));
    chkOverwrite->setChecked(f.overwrite);
    chkGenerateSetLib->setChecked(f.generateSetLib);
}

void TfrmDLGExportToSorvane::AddExportLogLine(const QString& text)
{
    lbLog->addItem(text);
    // Rows count from 0, so after the third line row 2 becomes current. Making it current also
    // scrolls the list to it, which keeps the newest line in view.
    lbLog->setCurrentRow(lbLog->count() - 1);
}

QString TfrmDLGExportToSorvane::startFolder(const QString& field) const
{
    // For "/data/sets/a.Kalmora" the picker opens in "/data/sets". Only the text is taken apart
    // here, so the file need not exist.
    return field.isEmpty() ? QDir::homePath() : QFileInfo(field).absolutePath();
}

void TfrmDLGExportToSorvane::browseKalmora()
{
    const QString name = dialogs_.getOpenFileName(QStringLiteral("Select Kalmora Document"),
                                                  startFolder(feKalmora->text()),
                                                  QStringLiteral("Kalmora Collection Document (*.Kalmora)"));
    if (!name.isEmpty())
        feKalmora->setText(withDefaultExtension(name, QStringLiteral(".Kalmora")));
}

void TfrmDLGExportToSorvane::browseSetLib()
{
    // A save dialog, as the set library may be a file that does not exist yet.
    const QString name = dialogs_.getSaveFileName(QStringLiteral("Select Sorvane SetLib Document"),
                                                  startFolder(feSetLib->text()),
                                                  QStringLiteral("Sorvane Set Library (*.setLib)"),
                                                  QStringLiteral(".setLib"));
    if (!name.isEmpty())
        feSetLib->setText(withDefaultExtension(name, QStringLiteral(".setLib")));
}

void TfrmDLGExportToSorvane::browseOutput()
{
    // Built here rather than through the plain folder picker: hidden folders are shown.
    QFileDialog picker(this, QString(), deOutput->text().isEmpty() ? QDir::homePath() : deOutput->text());
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog goes by the filter set below, hidden folders included; a desktop's native
    // picker may follow its own settings instead.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    if (dialogs_.exec(picker) != QDialog::Accepted)
        return;
    const QStringList chosen = picker.selectedFiles();
    if (!chosen.isEmpty())
        deOutput->setText(chosen.first());
}

void TfrmDLGExportToSorvane::btnGoClick()
{
    // The disabled button is not enough of a guard: this is a public slot and can be called
    // directly while a job runs.
    if (exporting_)
        return;
    // One copy serves both jobs. The fields stay editable during the check, and what is typed
    // meanwhile does not change this run.
    const SetExportFields f = values();
    if (f.collectionFile.empty()) {
        dialogs_.showMessage(QStringLiteral("Please select a valid .Kalmora file!"));
        return;
    }
    // Whether the collection is a file is asked on a worker: its drive may not answer.
    setExporting(true);
    auto isFile = std::make_shared<bool>(false);
    JobSpec spec;
    spec.name = QStringLiteral("Export to Sorvane");
    spec.hold = JobHold::Nothing;
    // The file name is captured by value, so the worker needs nothing from the dialog.
    spec.work = [file = f.collectionFile, isFile](JobControl& job) {
        job.at(file);
        const bool found = QFileInfo(pathToQ(file)).isFile();
        // Posted rather than written here, so that the worker never touches the flag that the done
        // handler reads.
        job.post([isFile, found] { *isFile = found; });
    };
    spec.done = [this, f, isFile](bool stopped) {
        // Comes first on every path out: the buttons must work again after a stop or a bad file,
        // and exportChecked opens its own bracket for the second job.
        setExporting(false);
        // Tested before the flag, which still holds its initial false if the answer never came and
        // would put the blame on the file.
        if (stopped)
            return;
        if (!*isFile) {
            dialogs_.showMessage(QStringLiteral("Please select a valid .Kalmora file!"));
            return;
        }
        exportChecked(f);
    };
    job_ = jobs_.start(std::move(spec));
}

void TfrmDLGExportToSorvane::exportChecked(const SetExportFields& f)
{
    if (f.outputDir.empty()) {
        dialogs_.showMessage(QStringLiteral("Must supply an output directory!"));
        return;
    }
    // Only a notice: unlike a missing output folder, an empty set library name does not end the
    // run.
    if (f.setLibFile.empty())
        dialogs_.showMessage(QStringLiteral("No .setLib file selected, so one will not be generated!"));

    setExporting(true);
    pbar->setValue(0);
    lbLog->clear();
    // The worker's events reach the widgets in order; the dialog lets go of the job before
    // it goes, so they never outlive it.
    auto result = std::make_shared<SetExportResult>();
    JobSpec spec;
    spec.name = QStringLiteral("Export to Sorvane");
    spec.hold = JobHold::Nothing;
    // The fields and the environment are copied into the job. The dialog's pointer is captured
    // too, but it is used only inside posted closures, not on the worker.
    spec.work = [this, f, env = env_, result](JobControl& job) {
        SetExportEvents events;
        events.log = [this, &job](const std::string& line) {
            job.post([this, text = pathToQ(line)] { AddExportLogLine(text); });
        };
        events.progressMaximum = [this, &job](int maximum) {
            // A negative maximum is raised to 0. With the minimum also 0, Qt shows a busy
            // indicator instead of a percentage.
            job.post([this, maximum] { pbar->setMaximum(std::max(maximum, 0)); });
        };
        events.progress = [this, &job, out = IncludeTrailingDelimiter(f.outputDir)](int position) {
            job.at(out);
            job.post([this, position] { pbar->setValue(position); });
        };
        events.stop = job.stopFlag();
        job.at(f.collectionFile);
        // Runs to its end before the lambda returns, which is what lets the event callbacks hold
        // job by reference.
        SetExportResult done = ExportCollectionToSets(f, events, env);
        // Posted after the last log and progress events, so the result arrives behind them and
        // before it is read in the done handler.
        job.post([result, done = std::move(done)]() mutable { *result = std::move(done); });
    };
    // The stop flag is ignored here; whether a message appears depends on the result's completed
    // field alone.
    spec.done = [this, result](bool) {
        setExporting(false);
        if (!result->completed)
            dialogs_.showMessage(QStringLiteral("The export stopped: %1").arg(pathToQ(result->error)));
    };
    job_ = jobs_.start(std::move(spec));
}

void TfrmDLGExportToSorvane::setExporting(bool exporting)
{
    exporting_ = exporting;
    // job_ is kept while a run is on, since done and the destructor need it to let the job go, and
    // is 0 between runs.
    if (!exporting)
        job_ = 0;
    btnGo->setEnabled(!exporting);
    buttons->setEnabled(!exporting);
}

// A running export is let go: it stops before its next set and writes whole what it made.
TfrmDLGExportToSorvane::~TfrmDLGExportToSorvane() { jobs_.abandon(job_); }

void TfrmDLGExportToSorvane::done(int result)
{
    // Closing never waits for the drive.
    if (exporting_) {
        // Escape and the window's close button still lead here while the OK and Cancel buttons are
        // disabled. The job has to be abandoned before setExporting, which resets job_ to 0.
        jobs_.abandon(job_);
        setExporting(false);
    }
    QDialog::done(result);
}

QStringList TfrmDLGExportToSorvane::logLines() const
{
    QStringList lines;
    for (int i = 0; i < lbLog->count(); ++i)
        lines << lbLog->item(i)->text();
    return lines;
}

// Gives -1 while the log is empty.
int TfrmDLGExportToSorvane::selectedLogLine() const { return lbLog->currentRow(); }
int TfrmDLGExportToSorvane::progressValue() const { return pbar->value(); }
bool TfrmDLGExportToSorvane::canMakeFiles() const { return btnGo->isEnabled(); }

} // namespace kalmora
