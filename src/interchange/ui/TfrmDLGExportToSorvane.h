#pragma once
// The export dialog: collection file, set library, output folder and the two options;
// "Make Files" runs the export as a job of the window's runner and writes its log here.
// Closing the dialog lets a running export go: it stops before its next set and writes
// whole what it made.

#include "interchange/SetExport.h"
#include "workspace/JobRunner.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QDialogButtonBox;

namespace kalmora {

class Dialogs;

class TfrmDLGExportToSorvane : public QDialog {
    Q_OBJECT
public:
    TfrmDLGExportToSorvane(Dialogs& dialogs, JobRunner& jobs, QWidget* parent = nullptr);
    ~TfrmDLGExportToSorvane() override;

    using Values = SetExportFields;
    Values values() const;
    void setValues(const Values& f);
    void setEnvironment(SetExportEnvironment env) { env_ = std::move(env); }
    bool exporting() const { return exporting_; }
    // What the run shows: its log (the newest line selected) and its progress.
    QStringList logLines() const;
    int selectedLogLine() const;
    int progressValue() const;
    bool canMakeFiles() const;

    void AddExportLogLine(const QString& text);

public slots:
    void btnGoClick();
    void done(int result) override;
    // The "..." buttons beside the three fields.
    void browseKalmora();
    void browseSetLib();
    void browseOutput();

private:
    QLineEdit* feKalmora = nullptr;
    QLineEdit* feSetLib = nullptr;
    QLineEdit* deOutput = nullptr;
    QPushButton* feKalmoraButton = nullptr;
    QPushButton* feSetLibButton = nullptr;
    QPushButton* deOutputButton = nullptr;
    QCheckBox* chkGenerateSetLib = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QPushButton* btnGo = nullptr;
    QListWidget* lbLog = nullptr;
    QProgressBar* pbar = nullptr;
    QDialogButtonBox* buttons = nullptr;

    QString startFolder(const QString& field) const;
    void setExporting(bool exporting);
    void exportChecked(const SetExportFields& f);

    Dialogs& dialogs_;
    JobRunner& jobs_;
    JobRunner::JobId job_ = 0;
    SetExportEnvironment env_ = SetExportEnvironment::system();
    bool exporting_ = false;
};

} // namespace kalmora
