#pragma once
// The about box: the program's version from its own file and a few facts about the
// machine, with pages for acknowledgements and links.

#include <QDialog>
#include <QMap>
#include <string>
#include <vector>

class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kalmora {

class Dialogs;
class TLinkLabel;

class TfrmDLGAbout : public QDialog {
    Q_OBJECT
public:
    // programFile: whose version block to show; the running program's by default.
    explicit TfrmDLGAbout(QWidget* owner = nullptr, const std::string& programFile = {});

    // actHelpAbout: create, show modally, free.
    static void actHelpAboutExecute(Dialogs& dialogs, QWidget* owner);

    QTreeWidget* tvAbout = nullptr;
    QStackedWidget* nbAbout = nullptr;
    QTableWidget* vlApp = nullptr;

    // Value of the grid row with this key; empty when there is no such row.
    QString value(const QString& key) const;
    int currentPage() const;
    std::vector<TLinkLabel*> links() const;

public slots:
    void tvAboutClick();

private:
    void FormCreate(const std::string& programFile);
    QWidget* titledPage(const QString& title, const char* icon, int number);
    void setValue(const QString& key, const std::string& value, const QString& note = {});

    QMap<int, QWidget*> pages_;  // notebook pages by the number the tree entries carry
};

} // namespace kalmora
