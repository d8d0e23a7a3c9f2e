#pragma once
// Add Entire List to Selected as a job: the pictures' CRCs and sizes are read on the
// thread pool, and each result is applied on the UI thread as it arrives, in row order,
// so the window never waits for a slow file. One write at the end.

#include "collection/CollectionFile.h"

#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalmora {

class CollectionSession;
class MainContext;

class WholeListAdd : public QObject {
    Q_OBJECT
public:
    struct RowFacts {
        bool exists = false;
        CollectionEnvironment::FileFacts facts;
        std::string error;
    };

    // afterWrite runs once the category was written, before the messages.
    WholeListAdd(MainContext& main, CollectionSession& session, std::string category, std::vector<std::string> paths,
                 bool relative, std::function<void()> afterWrite, QObject* parent = nullptr);
    ~WholeListAdd() override;

    // False when the category could not be read (the user has been told); nothing runs then.
    bool start();
    bool running() const { return state_ == State::Running; }

signals:
    // The job is over, written or stopped.
    void finished();

private:
    enum class State { Idle, Running, Done };
    void applyReady();
    void apply(size_t row, const RowFacts& r);
    void complete();
    // The collection is going: stop without writing.
    void stop();
    void end();

    MainContext& main_;
    CollectionSession& session_;
    std::string category_;
    std::vector<std::string> paths_;
    bool relative_;
    std::function<void()> afterWrite_;
    std::optional<CategoryAppender> appender_;
    QFutureWatcher<RowFacts> watcher_;
    size_t next_ = 0;
    State state_ = State::Idle;
    std::vector<std::string> refused_, unreadable_;
};

} // namespace kalmora
