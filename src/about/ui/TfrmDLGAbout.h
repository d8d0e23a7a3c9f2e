#pragma once
// The about box: the program's version from its own file and a few facts about the
// machine, with pages for acknowledgements and links.

#include <QDialog>
#include <QMap>
#include <QStringList>
#include <string>
#include <vector>

class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kalmora {

class Dialogs;

class TfrmDLGAbout : public QDialog {
    Q_OBJECT
public:
    // programFile: whose version block to show; the running program's by default.
    explicit TfrmDLGAbout(QWidget* owner = nullptr, const std::string& programFile = {});

    // actHelpAbout: create, show modally, free.
    static void actHelpAboutExecute(Dialogs& dialogs, QWidget* owner);

    // The dialog is shown only: its input is the program file, and it answers nothing.
    // What it shows can be read back.
    struct Detail {
        QString key, value;
    };
    // The rows of Application Details, in order.
    std::vector<Detail> details() const;
    // Value of the row with this key; empty when there is no such row.
    QString value(const QString& key) const;
    // The tree's entries, in order; showing one opens its page, as a click on it does.
    QStringList entries() const;
    void showEntry(int entry);
    int currentPage() const;

public slots:
    void tvAboutClick();

private:
    void FormCreate(const std::string& programFile);
    QWidget* titledPage(const QString& title, const char* icon, int number);
    void setValue(const QString& key, const std::string& value, const QString& note = {});

    QTreeWidget* tvAbout_ = nullptr;
    QStackedWidget* nbAbout_ = nullptr;
    QTableWidget* vlApp_ = nullptr;
    QMap<int, QWidget*> pages_;  // notebook pages by the number the tree entries carry
};

} // namespace kalmora
