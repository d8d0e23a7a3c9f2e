#include "tools/ui/TfrmDLGRenamer.h"

#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Ribbon.h"

#include <QCoreApplication>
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

TfrmDLGRenamer::TfrmDLGRenamer(Dialogs& dialogs, std::vector<std::string> files, QWidget* parent,
                               PictureSizeReader reader, std::string journalFile)
    : QDialog(parent), dialogs_(dialogs), renamer_(std::move(files), std::move(reader)),
      journalFile_(std::move(journalFile))
{
    setObjectName(QStringLiteral("frmDLGRenamer"));
    setWindowTitle(QStringLiteral("Batch file renamer for [%1] files").arg(renamer_.entries().size()));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(669, 627);

    txtMask = new QLineEdit(this);
    txtMask->setObjectName(QStringLiteral("txtMask"));
    txtMask->setPlaceholderText(QStringLiteral("Enter name mask, see below for details"));
    connect(txtMask, &QLineEdit::textChanged, this, &TfrmDLGRenamer::refreshPreview);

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
    pbar->setRange(0, std::max(0, int(renamer_.entries().size()) - 1));
    pbar->setValue(0);
    pbar->setTextVisible(false);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnUndo = buttons->addButton(QStringLiteral("Undo Last Rename"), QDialogButtonBox::ActionRole);
    btnUndo->setObjectName(QStringLiteral("btnUndo"));
    btnUndo->setIcon(ThemeIcon("edit-undo"));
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
    column->addWidget(buttons);
    refreshPreview();
}

QStringList TfrmDLGRenamer::logLines() const
{
    QStringList lines;
    for (int i = 0; i < lbLog->count(); ++i)
        lines << lbLog->item(i)->text();
    return lines;
}

void TfrmDLGRenamer::log(const QString& line, bool marked, bool select)
{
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
    const std::vector<PlannedRename> plan = renamer_.plan(fromQ(txtMask->text()));
    lbLog->clear();
    int collisions = 0;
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

void TfrmDLGRenamer::setRunning(bool running)
{
    running_ = running;
    for (QWidget* w : {static_cast<QWidget*>(txtMask), static_cast<QWidget*>(BitBtn1),
                       static_cast<QWidget*>(btnUndo), static_cast<QWidget*>(buttons)})
        w->setEnabled(!running);
}

void TfrmDLGRenamer::BitBtn1Click()
{
    if (running_)
        return;
    // Fresh sizes: the files may have changed since the preview was made.
    renamer_.forgetSizes();
    const std::vector<PlannedRename> plan = renamer_.plan(fromQ(txtMask->text()));
    if (HasCollisions(plan)) {
        refreshPreview();
        int count = 0;
        for (const PlannedRename& p : plan)
            count += p.verdict == RenameVerdict::Collides;
        if (!dialogs_.askQuestion(QStringLiteral("The new names of %1 files collide with other names (see the log). "
                                                 "Skip those files and rename the others?")
                                      .arg(count)))
            return;
    }
    RenameJournal journal(journalFile_);
    std::string error;
    const bool journaled = journal.prepare(error);
    if (!journaled
        && !dialogs_.askQuestion(QStringLiteral("The undo journal cannot be written (%1).\n"
                                                "Rename without a way to undo?")
                                     .arg(toQ(error))))
        return;

    setRunning(true);
    lbLog->clear();
    pbar->setRange(0, std::max(0, int(plan.size()) - 1));
    pbar->setValue(0);
    RenameCallbacks callbacks;
    callbacks.log = [this](const std::string& line) { log(toQ(line)); };
    callbacks.entryDone = [this](int i) {
        pbar->setValue(i);
        QCoreApplication::processEvents();
    };
    std::vector<PathMove> renamed = renamer_.run(plan, journaled ? &journal : nullptr, callbacks);
    pbar->setValue(0);
    setRunning(false);
    if (filesChanged_)
        filesChanged_({std::move(renamed), {}});
}

void TfrmDLGRenamer::btnUndoClick()
{
    if (running_)
        return;
    lbLog->clear();
    const UndoReport report = UndoLastRename(journalFile_);
    if (!report.hadJournal && report.problems.empty()) {
        log(QStringLiteral("Nothing to undo"));
        return;
    }
    log(report.cutShort ? QStringLiteral("Undoing the last rename (a run that was cut short)")
                        : QStringLiteral("Undoing the last rename"));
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
    log(QStringLiteral("Undo complete: %1 renamed back, %2 not").arg(report.undone.size()).arg(report.problems.size()));
}

void TfrmDLGRenamer::reject()
{
    // The run lets messages through; closing the dialog under it must wait for its end.
    if (!running_)
        QDialog::reject();
}

FileChanges RenamedBack(const UndoReport& report)
{
    FileChanges changes;
    for (const auto& [oldPath, newPath] : report.undone)
        changes.moved.emplace_back(newPath, oldPath);
    return changes;
}

} // namespace kalmora
