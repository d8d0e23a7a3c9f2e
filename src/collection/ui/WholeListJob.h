#pragma once
// Add Entire List to Selected and Delete Entire List from Selected as jobs of the window's
// runner. Workers look at the pictures (whether each is there and, to add it, its CRC and
// size); each row is applied on the window's thread in row order, so the window never
// waits for a slow drive. One write at the end, after Stop too (the rows applied so far
// are kept); closing the collection ends the job without a write.

#include "collection/CollectionFile.h"
#include "workspace/JobRunner.h"

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalmora {

class CollectionSession;
class MainContext;

class WholeListJob : public QObject {
    Q_OBJECT
public:
    enum class Kind { Add, Remove };
    struct RowFacts {
        bool exists = false;
        CollectionEnvironment::FileFacts facts;  // read for an add only
        std::string error;
    };

    // afterWrite runs once the category was written, before the messages.
    WholeListJob(MainContext& main, CollectionSession& session, Kind kind, std::string category,
                 std::vector<std::string> paths, bool relative, std::function<void()> afterWrite = {},
                 QObject* parent = nullptr);
    ~WholeListJob() override;  // a worker still running is let go and ends on its own

    // False when the category could not be read (the user has been told); nothing runs then.
    bool start();
    // As the Stop button: no further row is looked at; what was applied is written.
    void stop();
    bool running() const { return running_; }

signals:
    // The job is over, written, stopped or ended by the collection closing; emitted once.
    void finished();

private:
    void apply(size_t row, const RowFacts& r);
    void complete();
    // The collection is going: end without writing.
    void abandon();
    void end();

    MainContext& main_;
    CollectionSession& session_;
    Kind kind_;
    std::string category_;
    std::vector<std::string> paths_;
    bool relative_;
    std::function<void()> afterWrite_;
    std::optional<CategoryAppender> appender_;
    std::optional<CategoryRemover> remover_;
    JobRunner::JobId job_ = 0;
    bool running_ = false;
    std::vector<std::string> refused_, unreadable_;
};

} // namespace kalmora
