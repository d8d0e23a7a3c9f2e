#pragma once
// The browser panel's search tab: pictures below a folder found by file name. The walk
// runs as a job; Stop lists what it found so far.

#include "workspace/OwnedJob.h"

#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kalmora {

class MainContext;
struct Settings;

class SearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchPanel(MainContext& main, QWidget* parent = nullptr);

    // The search keys of Settings.cfg: type, history, last term, recursion, folder.
    void restore(const Settings& settings);
    void store(Settings& settings) const;
    std::vector<std::string> history() const;
    bool running() const { return job_.running(); }

    QComboBox* txtSearchTerm;
    QComboBox* cboSearchType;
    QCheckBox* chkRecurse;
    QLineEdit* deDir;
    QToolButton* deDirBrowse;
    QPushButton* BitBtn1;

public slots:
    void BitBtn1Click();

private:
    void chooseFolder();

    MainContext& main_;
    OwnedJob job_;
};

} // namespace kalmora
