#pragma once
// Copying, moving and deleting the user's picture files. Nothing here asks or shows
// anything: each call returns what happened, with the system's reason on failure,
// and the command decides what to tell the user.

#include "foundation/FileCopy.h"

#include <functional>
#include <string>

namespace kalmora {

// The tools speak of the shared copy primitive's outcomes under their own names.
using FileOpStatus = CopyStatus;
using FileOpResult = CopyResult;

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
    // copies, flushes, compares the bytes and only then removes the source; a failure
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
    RenameFunction rename_;
    RemoveFunction remove_;
};

} // namespace kalmora
