#pragma once
// The working list to and from a plain text file of paths. The file and the files it
// names are read, and the file written, by a job.

#include "workspace/OwnedJob.h"

#include <QObject>

namespace kalmora {

class MainContext;

class ListSourceCommands : public QObject {
    Q_OBJECT
public:
    explicit ListSourceCommands(MainContext& main, QObject* parent = nullptr);
    bool running() const { return job_.running(); }

public slots:
    void actToolsLoadListFileExecute();
    void actToolsSaveListToFileExecute();

private:
    MainContext& main_;
    OwnedJob job_;
};

} // namespace kalmora
