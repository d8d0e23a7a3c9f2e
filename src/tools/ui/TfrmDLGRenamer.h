#pragma once
// "Batch file renamer": a mask, its preview, Go, the log and the undo of the last run.
// The preview is worked out on a worker once typing pauses, and Go runs as a job that
// Stop ends between files; the dialog has a runner of its own and names a drive that
// does not answer.

#include "workspace/FileChanges.h"
#include "workspace/JobRunner.h"
#include "tools/Renamer.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kalmora {

class Dialogs;

class TfrmDLGRenamer : public QDialog {
    Q_OBJECT
public:
    TfrmDLGRenamer(Dialogs& dialogs, std::vector<std::string> files, QWidget* parent = nullptr,
                   PictureSizeFunction reader = ReadPictureSizeOf, std::string journalFile = RenameJournalFile());

    // lbFiles: the files' paths, in order, under their new names once renamed.
    const std::vector<std::string>& files() const { return renamer_.entries(); }
    QStringList logLines() const;
    QStringList markedLogLines() const;  // the warnings, shown in red
    int selectedLogLine() const;
    // What the dialog shows besides its log: the variables' help, the Go button's caption
    // (Stop while Go runs), and the drive that does not answer (empty while all answer).
    QString helpText() const;
    QString goCaption() const;
    QString silenceText() const;

    struct Values {
        QString mask;
    };
    void setValues(const Values& values);
    Values values() const;
    // True while Go runs (until its last line is in the log).
    bool running() const { return running_; }
    // True while a preview is due or being worked out.
    bool previewing() const { return previewTimer_.isActive() || previewJob_ != 0; }
    // Told of every rename run and undo, after the files were renamed.
    void setFilesChangedHandler(std::function<void(FileChanges)> handler) { filesChanged_ = std::move(handler); }

public slots:
    // Go, or Stop while Go runs.
    void BitBtn1Click();
    void btnUndoClick();
    // The log shows what the mask would do to every file now (worked out on a worker).
    void refreshPreview();

    void reject() override;

private:
    QLineEdit* txtMask;
    QLabel* Label1;
    QLabel* lblSilence;  // names a drive that does not answer
    QPushButton* BitBtn1;
    QListWidget* lbLog;
    QProgressBar* pbar;
    QPushButton* btnUndo;
    QDialogButtonBox* buttons;

    void log(const QString& line, bool marked = false, bool select = true);
    void setRunning(bool running);
    void showPreview(const std::vector<PlannedRename>& plan);
    void go();
    void run(const std::vector<PlannedRename>& plan, bool journaled, std::shared_ptr<RenameJournal> journal);
    void dropPreview();

    Dialogs& dialogs_;
    Renamer renamer_;
    std::string journalFile_;
    std::function<void(FileChanges)> filesChanged_;
    bool running_ = false;
    QTimer previewTimer_;
    // Declared after everything its jobs' results touch: it goes first and drops them.
    std::unique_ptr<JobRunner> jobs_;
    JobRunner::JobId previewJob_ = 0;
    JobRunner::JobId runJob_ = 0;
};

// The renames an undo did, from the new names back to the old ones.
FileChanges RenamedBack(const UndoReport& report);

} // namespace kalmora
