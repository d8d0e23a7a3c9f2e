/*
 * Reads the facts of many pictures on Qt's thread pool and adds them to one category on the
 * object's own thread. start() creates the appender and launches the mapped run; each ready result
 * leads to applyReady(), which feeds apply() with next_ as its cursor. complete() flushes the
 * appender once, while stop() drops it unwritten. Both finish in end(), which shows the collected
 * refusals and emits finished().
 */
#include "collection/ui/WholeListAdd.h"

#include "collection/ui/CollectionSession.h"
#include "foundation/Paths.h"
#include "workspace/MainContext.h"

#include <QtConcurrent/QtConcurrentMap>

namespace kalmora {

namespace {

// Names listed in a message, at most a screenful.
QString nameList(const std::vector<std::string>& paths)
{
    QStringList lines;
    // 20 paths give 15 names and "... and 5 more".
    const size_t shown = std::min<size_t>(paths.size(), 15);
    for (size_t i = 0; i < shown; ++i)
        lines << pathToQ(paths[i]);
    if (paths.size() > shown)
        lines << QStringLiteral("... and %1 more").arg(paths.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

WholeListAdd::WholeListAdd(MainContext& main, CollectionSession& session, std::string category,
                           std::vector<std::string> paths, bool relative, std::function<void()> afterWrite,
                           QObject* parent)
    : QObject(parent), main_(main), session_(session), category_(std::move(category)), paths_(std::move(paths)),
      relative_(relative), afterWrite_(std::move(afterWrite))
{
    connect(&session_, &CollectionSession::aboutToRelease, this, &WholeListAdd::stop);
    connect(&watcher_, &QFutureWatcher<RowFacts>::resultReadyAt, this, &WholeListAdd::applyReady);
    connect(&watcher_, &QFutureWatcher<RowFacts>::finished, this, &WholeListAdd::complete);
}

WholeListAdd::~WholeListAdd()
{
    // Workers still reading a file finish on their own; nobody waits for them.
    watcher_.cancel();
}

bool WholeListAdd::start()
{
    // On failure state_ stays Idle and finished() is not emitted, so the caller has only the
    // return value to go by.
    if (!session_.isOpen() || !session_.read([&] { appender_.emplace(*session_.store(), category_, relative_); }))
        return false;
    state_ = State::Running;
    main_.progressStart(int(paths_.size()) - 1);
    main_.setStatus(QStringLiteral("Working...."));
    // A copy of the reader, so the workers do not reach into session_.
    auto facts = session_.environment().fileFacts;
    watcher_.setFuture(QtConcurrent::mapped(paths_, [facts](const std::string& p) {
        RowFacts r;
        r.exists = FileExists(p);
        if (!r.exists)
            return r;
        // A failed read becomes text in the row's result, so one bad file does not end the run and
        // can be reported later.
        try {
            r.facts = facts(p);
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        return r;
    }));
    return true;
}

// With rows 0 and 2 ready and 1 pending, this applies row 0 and stops; once row 1 arrives, rows 1
// and 2 are applied in one pass.
void WholeListAdd::applyReady()
{
    // Results may arrive out of order; they are applied in row order.
    while (state_ == State::Running && next_ < paths_.size() && watcher_.future().isResultReadyAt(int(next_))) {
        const size_t row = next_++;
        apply(row, watcher_.future().resultAt(int(row)));
    }
}

void WholeListAdd::apply(size_t row, const RowFacts& r)
{
    if (!r.exists)
        return;
    const std::string& path = paths_[row];
    CategoryAppender::Prepared p = appender_->prepare(path);
    appender_->touch();
    // A read error is reported only for a picture that prepare() would have added. Results other
    // than TooLong and Added change nothing and give no message.
    if (p.result == CollectionFile::AddResult::TooLong)
        refused_.push_back(path);
    else if (p.result == CollectionFile::AddResult::Added && !r.error.empty())
        unreadable_.push_back(path + " (" + r.error + ")");
    else if (p.result == CollectionFile::AddResult::Added)
        appender_->append(std::move(p.entry), r.facts);
    main_.setStatus(QStringLiteral("Adding.... ") + pathToQ(collection::fileNameOf(path)));
    main_.progressStep(int(row));
}

void WholeListAdd::complete()
{
    if (state_ != State::Running)
        return;
    // Must precede the change to Done, because applyReady() applies rows only while Running.
    applyReady();
    state_ = State::Done;
    // If some row was never applied, nothing is written and afterWrite_ does not run.
    if (next_ == paths_.size()) {
        const bool written = session_.write([&] { appender_->flush(); });
        appender_.reset();
        if (written && afterWrite_)
            afterWrite_();
    }
    end();
}

void WholeListAdd::stop()
{
    if (state_ != State::Running)
        return;
    // Set before cancel(), so that the watcher's finished signal finds the job over and complete()
    // returns at once.
    state_ = State::Done;
    watcher_.cancel();
    end();
}

void WholeListAdd::end()
{
    // After stop() this discards the rows applied so far. The messages below are still shown for
    // rows already refused.
    appender_.reset();
    main_.progressDone();
    if (!refused_.empty())
        main_.dialogs().showMessage(
            QStringLiteral("These pictures were not added to %1: their entries would be longer than the %2 bytes a "
                           "collection line can hold.\n\n%3")
                .arg(inQuotes(category_))
                .arg(collection::kMaxLine)
                .arg(nameList(refused_)));
    if (!unreadable_.empty())
        main_.dialogs().showMessage(QStringLiteral("These pictures could not be read and were not added to %1:\n\n%2")
                                        .arg(inQuotes(category_), nameList(unreadable_)));
    emit finished();
}

} // namespace kalmora
