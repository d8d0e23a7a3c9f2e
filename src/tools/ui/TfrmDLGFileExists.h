#pragma once
// Asks what to do with a copy whose target name holds a different file.

#include <QDialog>

class QLabel;

namespace kalmora {

class TfrmDLGFileExists : public QDialog {
    Q_OBJECT
public:
    // The dialog's result codes; Escape and closing count as Skip.
    enum Answer { Skip = QDialog::Rejected, Replace = 2, ReplaceAll = 3, SkipAll = 4 };

    // "Replace all" and "Skip all" are offered only when several files are being copied.
    TfrmDLGFileExists(const QString& source, const QString& target, bool several, QWidget* parent = nullptr);

private:
    QLabel* lblQuestion_;
};

} // namespace kalmora
