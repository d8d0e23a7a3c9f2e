#pragma once
// The Sorvane commands of the main window: export of a collection's categories as sets,
// import of sets into categories, and sets or BrowseAdd files as the working list. The
// files are read by jobs of the window's runner; what they find is applied on the
// window's thread in the order the commands define.

#include "interchange/SetImport.h"
#include "workspace/JobRunner.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kalmora {

class CollectionCommands;
class MainContext;
struct SetExportEnvironment;

class SorvaneCommands : public QObject {
    Q_OBJECT
public:
    SorvaneCommands(MainContext& main, CollectionCommands& collections, QObject* parent = nullptr);
    ~SorvaneCommands() override;  // a job still running is let go

    // Tests pin down the user and the date written into set libraries.
    void setExportEnvironment(std::function<SetExportEnvironment()> env) { exportEnvironment_ = std::move(env); }
    // True while a load or an import runs.
    bool busy() const { return busy_; }

signals:
    // A load or an import ended (also when stopped).
    void finished();

public slots:
    void actCollectionCatToSetsExecute();
    void actCollectionSetToCatExecute();
    void actToolsLoadSetFileExecute();
    void actToolsLoadsvBrowseAddExecute();

private:
    enum class ListFile { Set, BrowseAdd };
    struct Import;
    void loadAsWorkingList(ListFile kind);
    // The import takes one set after the other: its file is read, then its pictures.
    void readSet();
    void importSet(const std::string& setFile, const std::vector<std::string>& paths);
    void setImported(bool stopped);
    void endImport();
    // Still the collection the set began on?
    bool sameCollection() const;
    void end();

    MainContext& main_;
    CollectionCommands& collections_;
    std::function<SetExportEnvironment()> exportEnvironment_;
    QString lastSetFolder_;  // where dlgOpenSet opens next
    std::unique_ptr<Import> import_;
    JobRunner::JobId job_ = 0;
    bool busy_ = false;
};

} // namespace kalmora
