#pragma once
// The Sorvane commands of the main window: export of a collection's categories as sets,
// import of sets into categories, and sets or BrowseAdd files as the working list.

#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace kalmora {

class CollectionCommands;
class MainContext;
struct SetExportEnvironment;

class SorvaneCommands : public QObject {
    Q_OBJECT
public:
    SorvaneCommands(MainContext& main, CollectionCommands& collections, QObject* parent = nullptr);

    // Tests pin down the user and the date written into set libraries.
    void setExportEnvironment(std::function<SetExportEnvironment()> env) { exportEnvironment_ = std::move(env); }

public slots:
    void actCollectionCatToSetsExecute();
    void actCollectionSetToCatExecute();
    void actToolsLoadSetFileExecute();
    void actToolsLoadsvBrowseAddExecute();

private:
    enum class ListFile { Set, BrowseAdd };
    void loadAsWorkingList(ListFile kind);

    MainContext& main_;
    CollectionCommands& collections_;
    std::function<SetExportEnvironment()> exportEnvironment_;
    QString lastSetFolder_;  // where dlgOpenSet opens next
    bool busy_ = false;      // a load or an import is pumping messages
};

} // namespace kalmora
