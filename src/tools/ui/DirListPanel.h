#pragma once
// The browser panel's folder-list tab: a list of folders whose pictures make a list. The
// folders, and the files of folder lists, are read by jobs; Stop makes the list of the
// folders read so far.

#include "workspace/OwnedJob.h"

#include <QWidget>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kalmora {

class MainContext;
struct Settings;

class DirListPanel : public QWidget {
    Q_OBJECT
public:
    explicit DirListPanel(MainContext& main, QWidget* parent = nullptr);

    // The folder list of Settings.cfg ("DirCollate").
    void restore(const Settings& settings);
    void store(Settings& settings) const;

    // The lines of memDirs (a last empty line dropped) and replacing them.
    std::vector<std::string> lines() const;
    void setLines(const std::vector<std::string>& lines);
    // Appends the folder (with its separator) unless a line names it already.
    bool addFolder(const std::string& folder);
    bool running() const { return job_.running() || fileJob_.running(); }

    QLineEdit* deToAdd;
    QToolButton* deToAddBrowse;
    QToolButton* SpeedButton1;
    QToolButton* btnLoadDirList;
    QToolButton* btnSaveDirList;
    QPlainTextEdit* memDirs;
    QPushButton* btnMakeList;

public slots:
    void SpeedButton1Click();
    void btnLoadDirListClick();
    void btnSaveDirListClick();
    void btnMakeListClick();

private:
    void chooseFolder();

    MainContext& main_;
    OwnedJob job_;
    OwnedJob fileJob_;  // loading or saving the folder list
};

} // namespace kalmora
