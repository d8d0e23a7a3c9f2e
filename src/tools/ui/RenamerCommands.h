#pragma once
// The batch renamer's commands: the dialog on the selected files, and undoing the last run.

#include <QObject>

namespace kalmora {

class MainContext;

class RenamerCommands : public QObject {
    Q_OBJECT
public:
    explicit RenamerCommands(MainContext& main, QObject* parent = nullptr);

public slots:
    void actToolsRenamerExecute();
    void actToolsUndoRenameExecute();

private:
    MainContext& main_;
};

} // namespace kalmora
