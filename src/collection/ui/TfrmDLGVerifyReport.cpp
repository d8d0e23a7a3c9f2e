/*
 * Shows a finished verification: a summary line, a table of counts per category and a list of the
 * problem files. All of it is copied into widgets in the constructor, so the report need not
 * outlive that call, and the reading methods take their texts back from the widgets. The two
 * action buttons do no work themselves; they close the dialog with a result code that tells the
 * caller what to do next.
 */
#include "collection/ui/TfrmDLGVerifyReport.h"

#include "workspace/ToolTipText.h"
#include "platform/QtBridge.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kalmora {

TfrmDLGVerifyReport::TfrmDLGVerifyReport(const VerifyReport& report, const QString& collection, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGVerifyReport"));
    setWindowTitle(QStringLiteral("Verify Collection"));
    resize(640, 520);

    // With 12, 2 and 1 this reads "12 OK, 2 missing, 1 changed". The totals come from the report
    // and are not summed from the categories.
    QString heading = QStringLiteral("%1 OK, %2 missing, %3 changed").arg(report.ok).arg(report.missing).arg(report.changed);
    if (report.stopped)
        heading += QStringLiteral(" (stopped before the end)");
    auto* title = new QLabel(heading, this);
    title->setObjectName(QStringLiteral("lblSummary"));
    title->setToolTip(ToolTipText(collection));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);

    tblCounts = new QTableWidget(int(report.categories.size()), 4, this);
    tblCounts->setObjectName(QStringLiteral("tblCounts"));
    tblCounts->setHorizontalHeaderLabels({QStringLiteral("Category"), QStringLiteral("OK"), QStringLiteral("Missing"),
                                          QStringLiteral("Changed")});
    tblCounts->verticalHeader()->hide();
    tblCounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The name column takes the width the three counts leave over.
    tblCounts->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int row = 0; row < int(report.categories.size()); ++row) {
        const VerifyCategoryCount& c = report.categories[size_t(row)];
        tblCounts->setItem(row, 0, new QTableWidgetItem(toQ(c.name)));
        // Column 0 holds the name, so the counts start at 1; their order in the loop must match
        // the header labels.
        int col = 1;
        for (size_t n : {c.ok, c.missing, c.changed}) {
            auto* item = new QTableWidgetItem(QString::number(n));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblCounts->setItem(row, col++, item);
        }
    }

    lbProblems = new QListWidget(this);
    lbProblems->setObjectName(QStringLiteral("lbProblems"));
    for (const VerifyProblem& p : report.problems) {
        // Any status other than Missing is shown as changed.
        QString line = QLatin1String(p.status == VerifyStatus::Missing ? "MISSING " : "CHANGED ") + pathToQ(p.path);
        if (!p.reason.empty())
            line += QStringLiteral(" (") + toQ(p.reason) + QLatin1Char(')');
        // Passing the list as parent also adds the item, so rows keep the order of the report. A
        // full line reads "[Birds] CHANGED /p/a.jpg (reason)"; the brackets at the end are left
        // out when there is no reason.
        auto* item = new QListWidgetItem(QStringLiteral("[") + toQ(p.category) + QStringLiteral("] ") + line, lbProblems);
        item->setToolTip(ToolTipText(pathToQ(p.path)));
    }

    btnSelectInList = new QPushButton(QStringLiteral("Select in list"), this);
    btnSelectInList->setObjectName(QStringLiteral("btnSelectInList"));
    btnFindMissing = new QPushButton(QStringLiteral("Find missing..."), this);
    btnFindMissing->setObjectName(QStringLiteral("btnFindMissing"));
    // Selecting needs at least one problem of either kind, while searching makes sense only for
    // missing files; with changed files alone only the first button is enabled.
    btnSelectInList->setEnabled(!report.problems.empty());
    btnFindMissing->setEnabled(report.missing > 0);
    // Closes with its own code, so whoever ran the dialog can tell this choice from Close, which
    // ends in reject.
    connect(btnSelectInList, &QPushButton::clicked, this, [this] { done(SelectInList); });
    connect(btnFindMissing, &QPushButton::clicked, this, [this] { done(FindMissing); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A button with the action role does not accept or reject the dialog, which is why both need
    // the clicked connections above.
    buttons->addButton(btnSelectInList, QDialogButtonBox::ActionRole);
    buttons->addButton(btnFindMissing, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(tblCounts, 1);
    layout->addWidget(new QLabel(QStringLiteral("Problems : "), this));
    layout->addWidget(lbProblems, 2);
    layout->addWidget(buttons);
}

// Gives each row as its cells joined by blanks, such as "Birds 12 2 1". The constructor put an
// item in every cell, so none is null here.
QStringList TfrmDLGVerifyReport::countRows() const
{
    QStringList rows;
    for (int row = 0; row < tblCounts->rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < tblCounts->columnCount(); ++col)
            cells << tblCounts->item(row, col)->text();
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// Returns the lines exactly as shown, with category, status and any reason, in list order.
QStringList TfrmDLGVerifyReport::problemLines() const
{
    QStringList lines;
    for (int i = 0; i < lbProblems->count(); ++i)
        lines << lbProblems->item(i)->text();
    return lines;
}

// Follows the button's state, which the constructor set from the number of missing files.
bool TfrmDLGVerifyReport::offersFindMissing() const { return btnFindMissing->isEnabled(); }

} // namespace kalmora
