#pragma once
// Copying and moving one of the user's files, for the file tools and the collection
// scanner alike: a copy is written to a temporary file beside its target, flushed and
// renamed into place, so no half-written file is ever seen; it keeps the source's mode
// and modification time; an existing file is replaced only when asked. Nothing here asks
// or shows anything: each call says what happened, with the system's reason on failure.

#include "foundation/AtomicFile.h"
#include "foundation/Outcome.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalmora {

enum class CopyStatus {
    Done,           // the file is at the target (or, in a batch, waits there for commit())
    Unchanged,      // nothing needed doing: the target is the source itself or holds its bytes
    TargetExists,   // a different file of that name is at the target; nothing was touched
    SourceMissing,  // the source does not exist
    Failed,         // the system refused; message says why, the source is untouched
};

// How a copy ended: its status and, when it Failed, the failure on the file it is about with
// the system's reason (done for every other status).
class CopyResult {
public:
    CopyResult(CopyStatus status) : status_(status) { assert(status != CopyStatus::Failed); }  // NOLINT
    CopyResult(Outcome failure) : status_(CopyStatus::Failed), outcome_(std::move(failure))  // NOLINT
    {
        assert(!outcome_.ok());
    }

    CopyStatus status() const { return status_; }
    const Outcome& outcome() const { return outcome_; }
    // The system's reason for Failed, empty otherwise.
    const std::string& message() const { return outcome_.message(); }
    // The file is at the target.
    bool ok() const { return status_ == CopyStatus::Done || status_ == CopyStatus::Unchanged; }

private:
    CopyStatus status_;
    Outcome outcome_;
};

// unlink(); 0 or an errno value.
int RemoveFileErrno(const std::string& path);

// Renames source to target through rename (a no-replace rename) only while source is the
// regular file (or link) it was when looked at: a folder there is EISDIR, another file that took its
// place in the instant of the rename is put back and ESTALE. 0 or an errno value.
int MoveRegularFileErrno(const std::string& source, const std::string& target,
                         const std::function<int(const std::string&, const std::string&)>& rename =
                             RenameNoReplaceErrno);

// True when both are regular files holding the same bytes; false on any read error.
bool SameFileContent(const std::string& a, const std::string& b);

class CopyBatch;

// Copies source to target. With a batch the copy is written but not yet flushed nor in
// place: it appears at target when the batch commits (Done means staged then).
CopyResult CopyFileTo(const std::string& source, const std::string& target, bool replace,
                      CopyBatch* batch = nullptr);

// A move that a rename cannot do (another file system): copies, flushes, compares the
// copy byte for byte with the source and only then removes the source through remove
// (0 or an errno value). Any failure leaves the source where it was and no copy behind.
// A file already at target, identical or not, is TargetExists.
CopyResult MoveAcrossFileSystems(const std::string& source, const std::string& target,
                                 const std::function<int(const std::string&)>& remove = RemoveFileErrno);

// Many copies made durable together: each is written to its temporary file at once,
// and commit() flushes them all with one call per file system, renames each into place
// (never over a file that appeared meanwhile) and flushes each folder once. Flushing
// file by file costs a disk round trip each, which dominates gathering many pictures.
// What is not committed is discarded; the targets are never touched before commit().
class CopyBatch {
public:
    struct Committed {
        std::string source, target;
        CopyResult result;  // Done, TargetExists (taken meanwhile) or Failed
    };

    // The batch is full at maxFiles open temporary files or maxBytes written.
    explicit CopyBatch(size_t maxFiles = 256, std::int64_t maxBytes = std::int64_t(256) << 20);
    ~CopyBatch();
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    bool full() const;
    bool empty() const { return staged_.empty(); }
    // One outcome per staged copy, in the order they were staged; the batch is empty after.
    std::vector<Committed> commit();

private:
    friend CopyResult CopyFileTo(const std::string&, const std::string&, bool, CopyBatch*);
    struct Staged;
    const Staged* stagedAt(const std::string& target) const;

    std::vector<std::unique_ptr<Staged>> staged_;
    size_t maxFiles_;
    std::int64_t maxBytes_, bytes_ = 0;
};

} // namespace kalmora
