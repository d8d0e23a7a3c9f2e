#pragma once
// "Collection Scan for Files": takes a collection, a search and an output folder, checks
// them and opens a scan log. It searches, copies and moves nothing yet.

#include <QDialog>
#include <functional>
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

    void AddLogLine(const QString& text);
    QStringList logLines() const;

    QLineEdit* feCollectionFile;
    QLineEdit* deSearchDir;
    QLineEdit* deOutputDir;
    QListWidget* chklbOptions;
    QPushButton* btnOK;
    QListWidget* lbLog;
    QProgressBar* pbar_cat;
    QProgressBar* pbar_file;

public slots:
    void btnOKClick();
    void feCollectionFileChange() {}
    void feCollectionFileEditingDone() {}

private:
    void browseCollection();
    void browseFolder(QLineEdit* edit);

    Dialogs& dialogs_;
    std::function<std::string()> dateText_, timeText_;
};

} // namespace kalmora
