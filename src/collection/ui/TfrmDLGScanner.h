#pragma once
// "Collection Scan for Files": finds a collection's pictures in a search folder by their
// content and gathers them into an output folder, as a job of the window's runner; at the
// end it offers to point the collection's entries at the gathered files. Closing the dialog
// stops the scan without waiting for it: it ends on its own, and that end is still told.

#include "collection/CollectionCheck.h"
#include "collection/ScanJournal.h"
#include "workspace/FileChanges.h"
#include "workspace/JobRunner.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kalmora {

class Dialogs;

class TfrmDLGScanner : public QDialog {
    Q_OBJECT
public:
    // dateText/timeText give the user's short date and long time texts.
    TfrmDLGScanner(Dialogs& dialogs, JobRunner& jobs, std::function<std::string()> dateText,
                   std::function<std::string()> timeText, QWidget* parent = nullptr);
    ~TfrmDLGScanner() override;

    void AddLogLine(const QString& text);
    QStringList logLines() const;
    // Opening and relinking the collection use it (user and clock for the stamp).
    void setEnvironment(CollectionEnvironment env) { env_ = std::move(env); }
    bool isScanning() const { return scanning_; }
    // True once the entries of that collection were pointed at gathered files.
    bool relinked(const std::string& collection) const { return relinked_.count(collection) > 0; }
    // Told of the pictures a scan moved, once it ends.
    void setFilesChangedHandler(std::function<void(FileChanges)> handler) { filesChanged_ = std::move(handler); }
    // Told when a scan that outlived the dialog ended, with the collection it relinked (empty: none).
    void setLeftScanHandler(std::function<void(const std::string&)> handler) { leftScanEnded_ = std::move(handler); }
    void done(int result) override;  // a running scan is told to stop; nobody waits for it

    // The fields and the four options, in their order; all options are on at first.
    struct Values {
        QString collectionFile, searchDir, outputDir;
        bool useFileName = true, move = true, perCategory = true, recurse = true;
    };
    void setValues(const Values& values);
    Values values() const;
    // What a run shows: the log (the newest line selected), the two progress bars, and
    // whether Go and Stop can be pressed.
    int selectedLogLine() const;
    int categoryProgress() const;
    int fileProgress() const;
    bool canGo() const;
    bool canStop() const;
    QString goCaption() const;
    QStringList optionCaptions() const;

signals:
    void scanFinished();

public slots:
    void btnOKClick();
    void btnStopClick();
    void saveLog();
    void feCollectionFileChange() {}
    void feCollectionFileEditingDone() {}

private:
    QLineEdit* feCollectionFile;
    QLineEdit* deSearchDir;
    QLineEdit* deOutputDir;
    QListWidget* chklbOptions;
    QPushButton* btnOK;
    QListWidget* lbLog;
    QProgressBar* pbar_cat;
    QProgressBar* pbar_file;
    QPushButton* btnStop;
    QPushButton* btnSaveLog;

    void browseCollection();
    void browseFolder(QLineEdit* edit);
    bool optionChecked(int row) const;
    ScanOptions chosenOptions() const;
    void scanDone(const std::optional<ScanReport>& report);

    Dialogs& dialogs_;
    JobRunner& jobs_;
    std::function<std::string()> dateText_, timeText_;
    CollectionEnvironment env_;
    JobRunner::JobId job_ = 0;
    bool scanning_ = false;
    std::set<std::string> relinked_;
    std::string scannedFile_;
    // The moves of the running scan, until its entries point at them or the user says no.
    std::shared_ptr<ScanJournal> journal_;
    std::function<void(FileChanges)> filesChanged_;
    std::function<void(const std::string&)> leftScanEnded_;
};

} // namespace kalmora
