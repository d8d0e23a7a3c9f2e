#pragma once
// The working list to and from a plain text file of paths.

#include <QObject>

namespace kalmora {

class MainContext;

class ListSourceCommands : public QObject {
    Q_OBJECT
public:
    explicit ListSourceCommands(MainContext& main, QObject* parent = nullptr);

public slots:
    void actToolsLoadListFileExecute();
    void actToolsSaveListToFileExecute();

private:
    MainContext& main_;
};

} // namespace kalmora
