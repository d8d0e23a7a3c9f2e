#pragma once
// Copying, moving and deleting the user's picture files. Nothing here asks or shows
// anything: each call returns what happened, with the system's reason on failure,
// and the command decides what to tell the user.

#include <functional>
#include <string>

namespace kalmora {

enum class FileOpStatus {
    Done,           // the file is at the target (or gone, for a delete)
    Unchanged,      // nothing needed doing: a copy onto itself or onto an identical file
    TargetExists,   // a different file of that name is at the target; nothing was touched
    SourceMissing,  // the source does not exist
    Failed,         // the system refused; message says why, the source is untouched
};

struct FileOpResult {
    FileOpStatus status = FileOpStatus::Failed;
    std::string message;  // the system's reason for Failed, empty otherwise

    bool ok() const { return status == FileOpStatus::Done || status == FileOpStatus::Unchanged; }
};

// Where a file goes when copied or moved into folder: the folder with a trailing
// separator, then the file's own name.
std::string TargetPathIn(const std::string& folder, const std::string& source);

class FileOps {
public:
    // Renames without ever replacing an existing file; returns 0 or an errno value.
    using RenameFunction = std::function<int(const std::string& from, const std::string& to)>;

    FileOps();

    // Copies source to target through a temporary file in the target folder that is
    // flushed to disk and renamed into place, so no half-written file is ever left,
    // and keeps the source's modification time. A different file already at target
    // is replaced only when replace is true; an identical one counts as done.
    FileOpResult copy(const std::string& source, const std::string& target, bool replace) const;

    // Moves source to target, never replacing a file there. Across file systems it
    // copies, flushes, compares the size and only then removes the source; a failure
    // at any step leaves the source where it was.
    FileOpResult move(const std::string& source, const std::string& target) const;

    // Deletes the file permanently.
    FileOpResult remove(const std::string& path) const;

    // Removes a file; returns 0 or an errno value.
    using RemoveFunction = std::function<int(const std::string& path)>;

    // Tests replace the no-replace rename (e.g. to answer EXDEV) and the removal of a
    // file (to refuse it where permissions cannot, as for root).
    void setRenameFunction(RenameFunction rename) { rename_ = std::move(rename); }
    void setRemoveFunction(RemoveFunction remove) { remove_ = std::move(remove); }

private:
    FileOpResult copyAcross(const std::string& source, const std::string& target) const;

    RenameFunction rename_;
    RemoveFunction remove_;
};

// The system's no-replace rename (renameat2 with RENAME_NOREPLACE, else a hard link
// and unlink where the file system lacks it); 0 or an errno value.
int RenameNoReplaceErrno(const std::string& from, const std::string& to);

} // namespace kalmora
