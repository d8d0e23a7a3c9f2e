/*
 * Adds a list of pictures to a category or removes them from it, with the disk work on workers and
 * the changes on the window's thread. start() creates either an appender or a remover, and
 * lookAtRows() posts runs of consecutive rows that apply() feeds to it. complete() flushes
 * whichever exists in a single write, for a stopped job as well, whereas abandon() skips the
 * write. Both clear running_ first, which shuts out a second ending, and then share end() for the
 * messages and finished().
 */
#include "collection/ui/WholeListJob.h"

#include "collection/ParallelFor.h"
#include "collection/ui/CollectionSession.h"
#include "foundation/Paths.h"
#include "workspace/MainContext.h"

#include <mutex>

namespace kalmora {

namespace {

using FactsReader = std::function<CollectionEnvironment::FileFacts(const std::string&)>;
using RowFacts = WholeListJob::RowFacts;

// Names listed in a message, at most a screenful.
QString nameList(const std::vector<std::string>& paths)
{
    QStringList lines;
    // 16 paths give 15 names and "... and 1 more".
    const size_t shown = std::min<size_t>(paths.size(), 15);
    for (size_t i = 0; i < shown; ++i)
        lines << pathToQ(paths[i]);
    if (paths.size() > shown)
        lines << QStringLiteral("... and %1 more").arg(paths.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

// An empty reader means only existence matters, as for a removal. A missing file comes back with
// exists false and no error; a reader that throws leaves its text in error.
RowFacts lookAt(const std::string& path, const FactsReader& facts)
{
    RowFacts r;
    r.exists = FileExists(path);
    if (!r.exists || !facts)
        return r;
    try {
        r.facts = facts(path);
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

// Looks at the rows on all cores. Whichever worker completes the first row not yet handed
// on hands on the run of ready rows from there, so that they reach the window in row order
// whatever order they come in, and a row stuck on one worker holds back only those after it.
// After Stop no further row is looked at and the rows after the first gap never arrive.
void lookAtRows(JobControl& job, const std::vector<std::string>& paths, const FactsReader& facts,
                const std::function<void(size_t first, std::vector<RowFacts> run)>& deliver)
{
    // rows, ready and delivered are shared by the workers and touched only under the mutex;
    // delivered is the index of the first row not yet handed on.
    std::vector<RowFacts> rows(paths.size());
    std::vector<char> ready(paths.size(), 0);
    size_t delivered = 0;
    std::mutex mutex;
    ParallelFor(
        paths.size(),
        [&](size_t i) {
            job.at(paths[i]);
            // Done outside the lock, so slow files are read side by side and only the bookkeeping
            // and delivery take turns.
            RowFacts r = lookAt(paths[i], facts);
            const std::lock_guard lock(mutex);
            rows[i] = std::move(r);
            ready[i] = 1;
            const size_t first = delivered;
            std::vector<RowFacts> run;
            // If rows 1 and 2 finish first, their runs are empty and nothing is delivered. When
            // row 0 finishes, first is 0, the run holds rows 0 to 2, delivered becomes 3 and the
            // progress is 2.
            while (delivered < paths.size() && ready[delivered])
                run.push_back(std::move(rows[delivered++]));
            if (!run.empty()) {
                job.setProgress(int(delivered) - 1);
                deliver(first, std::move(run));  // under the lock: runs are posted in order
            }
        },
        {}, job.stopFlag());
}

} // namespace

WholeListJob::WholeListJob(MainContext& main, CollectionSession& session, Kind kind, std::string category,
                           std::vector<std::string> paths, bool relative, std::function<void()> afterWrite,
                           QObject* parent)
    : QObject(parent), main_(main), session_(session), kind_(kind), category_(std::move(category)),
      paths_(std::move(paths)), relative_(relative), afterWrite_(std::move(afterWrite))
{
    connect(&session_, &CollectionSession::aboutToRelease, this, &WholeListJob::abandon);
}

WholeListJob::~WholeListJob()
{
    if (running_)
        main_.jobs().abandon(job_);
}

bool WholeListJob::start()
{
    // Exactly one of the two is filled, and apply() and complete() tell the kind of job by which
    // one it is. If the read fails, running_ stays false and finished() is not emitted.
    if (!session_.isOpen() || !session_.read([&] {
            if (kind_ == Kind::Add)
                appender_.emplace(*session_.store(), category_, relative_);
            else
                remover_.emplace(*session_.store(), category_);
        }))
        return false;
    running_ = true;
    main_.setStatus(QStringLiteral("Working...."));

    JobSpec spec;
    spec.name = kind_ == Kind::Add ? QStringLiteral("Add Entire List") : QStringLiteral("Delete Entire List");
    spec.hold = JobHold::Nothing;  // the collection commands wait of their own accord
    // The index of the last row, matching the delivered - 1 that lookAtRows() reports.
    spec.progressMax = int(paths_.size()) - 1;
    spec.work = [this, paths = paths_,
                 facts = kind_ == Kind::Add ? session_.environment().fileFacts : FactsReader()](JobControl& job) {
        // The rows are applied by the window; the worker never touches this object.
        lookAtRows(job, paths, facts, [this, &job](size_t first, std::vector<RowFacts> run) {
            // running_ is tested before each row: if the job ends partway through a run, the
            // remaining rows are dropped, since end() has reset the appender and remover that
            // apply() needs.
            job.post([this, first, run = std::move(run)] {
                for (size_t k = 0; k < run.size() && running_; ++k)
                    apply(first + k, run[k]);
            });
        });
    };
    // The stopped flag is ignored because a stopped job is written like a full one.
    spec.done = [this](bool) { complete(); };
    job_ = main_.jobs().start(std::move(spec));
    return true;
}

void WholeListJob::stop()
{
    if (running_)
        main_.jobs().stop(job_);
}

void WholeListJob::apply(size_t row, const RowFacts& r)
{
    // This holds for a removal too: a listed picture that is not on disk is not taken out of the
    // category.
    if (!r.exists)
        return;
    const std::string& path = paths_[row];
    const QString name = pathToQ(collection::fileNameOf(path));
    if (remover_) {
        remover_->remove(path);
        main_.setStatus(QStringLiteral("Removeing.... ") + name);
        return;
    }
    CategoryAppender::Prepared p = appender_->prepare(path);
    appender_->touch();
    // Refused and unreadable pictures are only collected here; end() shows them together, so no
    // message interrupts the rows.
    if (p.result == CollectionFile::AddResult::TooLong)
        refused_.push_back(path);
    else if (p.result == CollectionFile::AddResult::Added && !r.error.empty())
        unreadable_.push_back(path + " (" + r.error + ")");
    else if (p.result == CollectionFile::AddResult::Added)
        appender_->append(std::move(p.entry), r.facts);
    main_.setStatus(QStringLiteral("Adding.... ") + name);
}

void WholeListJob::complete()
{
    if (!running_)
        return;
    // Cleared before the write, so an abandon() arriving from here on returns at once and
    // finished() goes out only once.
    running_ = false;
    const bool written = session_.write([&] {
        if (appender_)
            appender_->flush();
        if (remover_)
            remover_->flush();
    });
    // A failed write skips the callback, but the job still ends normally.
    if (written && afterWrite_)
        afterWrite_();
    end();
}

void WholeListJob::abandon()
{
    if (!running_)
        return;
    // Rows already posted see this and are not applied.
    running_ = false;
    main_.jobs().abandon(job_);
    end();
}

void WholeListJob::end()
{
    // After complete() the changes have been flushed; after abandon() they are lost here
    // unwritten. Pictures refused up to then are reported in both cases.
    appender_.reset();
    remover_.reset();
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
