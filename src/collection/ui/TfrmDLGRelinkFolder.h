#pragma once
// "Relink Folder": the folder the collection's entries name now (old) and the folder
// that holds those pictures here (new).

#include <QDialog>

class QLineEdit;

namespace kalmora {

class Dialogs;

class TfrmDLGRelinkFolder : public QDialog {
    Q_OBJECT
public:
    TfrmDLGRelinkFolder(Dialogs& dialogs, QWidget* parent = nullptr);

    struct Values {
        QString oldFolder, newFolder;  // trimmed when given back
    };
    void setValues(const Values& values);
    Values values() const;

private:
    QLineEdit* edOldFolder;
    QLineEdit* edNewFolder;
    Dialogs& dialogs_;
};

} // namespace kalmora
