#pragma once
// "Collection Scan for Files": finds a collection's pictures in a search folder by their
// content and gathers them into an output folder, on a worker thread; at the end it
// offers to point the collection's entries at the gathered files.

#include "collection/CollectionCheck.h"
#include "collection/ScanJournal.h"
#include "workspace/FileChanges.h"

#include <QDialog>
#include <QFutureWatcher>
#include <atomic>
#include <functional>
#include <memory>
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
    TfrmDLGScanner(Dialogs& dialogs, std::function<std::string()> dateText, std::function<std::string()> timeText,
                   QWidget* parent = nullptr);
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
    void done(int result) override;  // a running scan is stopped and waited for first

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

signals:
    void scanFinished();

public slots:
    void btnOKClick();
    void feCollectionFileChange() {}
    void feCollectionFileEditingDone() {}

private:
    void browseCollection();
    void browseFolder(QLineEdit* edit);
    bool optionChecked(int row) const;
    void startScan();
    void scanDone();
    void saveLog();
    void stopAndWait();

    Dialogs& dialogs_;
    std::function<std::string()> dateText_, timeText_;
    CollectionEnvironment env_;
    QFutureWatcher<ScanReport> watcher_;
    std::atomic<bool> stop_{false};
    bool scanning_ = false;
    std::set<std::string> relinked_;
    std::string scannedFile_;
    // The moves of the running scan, until its entries point at them or the user says no.
    std::unique_ptr<ScanJournal> journal_;
    std::function<void(FileChanges)> filesChanged_;
};

} // namespace kalmora
