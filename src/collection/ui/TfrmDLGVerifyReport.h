#pragma once
// The report of Verify Collection: per-category counts, the problem list, and the two
// ways on from it ("Select in list", "Find missing...").

#include "collection/CollectionCheck.h"

#include <QDialog>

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

    QTableWidget* tblCounts;
    QListWidget* lbProblems;
    QPushButton* btnSelectInList;
    QPushButton* btnFindMissing;
};

} // namespace kalmora
