#pragma once
// "Batch file renamer": a mask, its preview, Go, the log and the undo of the last run.

#include "workspace/FileChanges.h"
#include "tools/Renamer.h"

#include <QDialog>
#include <functional>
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
                   PictureSizeReader reader = ReadPictureSize, std::string journalFile = RenameJournalFile());

    // lbFiles: the files' paths, in order, under their new names once renamed.
    const std::vector<std::string>& files() const { return renamer_.entries(); }
    QStringList logLines() const;
    bool running() const { return running_; }
    // Told of every rename run and undo, after the files were renamed.
    void setFilesChangedHandler(std::function<void(FileChanges)> handler) { filesChanged_ = std::move(handler); }

    QLineEdit* txtMask;
    QLabel* Label1;
    QPushButton* BitBtn1;
    QListWidget* lbLog;
    QProgressBar* pbar;
    QPushButton* btnUndo;
    QDialogButtonBox* buttons;

public slots:
    void BitBtn1Click();
    void btnUndoClick();
    // The log shows what the mask would do to every file now.
    void refreshPreview();

    void reject() override;

private:
    void log(const QString& line, bool marked = false, bool select = true);
    void setRunning(bool running);

    Dialogs& dialogs_;
    Renamer renamer_;
    std::string journalFile_;
    std::function<void(FileChanges)> filesChanged_;
    bool running_ = false;
};

// The renames an undo did, from the new names back to the old ones.
FileChanges RenamedBack(const UndoReport& report);

} // namespace kalmora
