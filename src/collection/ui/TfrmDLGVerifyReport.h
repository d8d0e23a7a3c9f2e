#pragma once
// The report of Verify Collection: per-category counts, the problem list, and the two
// ways on from it ("Select in list", "Find missing...").

#include "collection/CollectionCheck.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class QTableWidget;

namespace kalmora {

class TfrmDLGVerifyReport : public QDialog {
    Q_OBJECT
public:
    // Results of exec() beside Accepted/Rejected.
    enum Result { SelectInList = 2, FindMissing = 3 };

    TfrmDLGVerifyReport(const VerifyReport& report, const QString& collection, QWidget* parent = nullptr);

    // What it shows: a row per category ("name ok missing changed"), the problems, and
    // whether Find Missing is offered. The answer is the result of exec().
    QStringList countRows() const;
    QStringList problemLines() const;
    bool offersFindMissing() const;

private:
    QTableWidget* tblCounts;
    QListWidget* lbProblems;
    QPushButton* btnSelectInList;
    QPushButton* btnFindMissing;
};

} // namespace kalmora
