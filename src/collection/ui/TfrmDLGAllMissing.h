#pragma once
// Said once when a collection is opened none of whose pictures is where its entries say
// (made on another computer, or on a disk mounted elsewhere): the two ways on.

#include <QDialog>

class QPushButton;

namespace kalmora {

class TfrmDLGAllMissing : public QDialog {
    Q_OBJECT
public:
    // Results of exec() beside Rejected.
    enum Result { Verify = 2, Scan = 3 };

    TfrmDLGAllMissing(const QString& collection, size_t entries, QWidget* parent = nullptr);

private:
    QPushButton* btnVerify;
    QPushButton* btnScan;
};

} // namespace kalmora
