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
    TfrmDLGRelinkFolder(Dialogs& dialogs, const QString& oldFolder, QWidget* parent = nullptr);

    QLineEdit* edOldFolder;
    QLineEdit* edNewFolder;

private:
    Dialogs& dialogs_;
};

} // namespace kalmora
