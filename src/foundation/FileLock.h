#pragma once
// An advisory lock for a file that is read, changed and written whole by more than one
// process (two windows, a window and kalmora-cli): each takes the lock, reads the file
// afresh, changes and writes it, and lets go, so none writes over what another wrote
// meanwhile. The file itself cannot carry the lock: every write replaces it with a new
// one. So the lock sits on ".<name>.lock" beside it, which stays: removing it would let
// a third process lock a fresh file while a second still waits on the old one.

#include "foundation/FileDescriptor.h"

#include <string>

namespace kalmora {

// ".<name>.lock" in the folder of the file a symbolic link at `path` leads to.
std::string LockFileOf(const std::string& path);

class FileLock {
public:
    // Waits until the lock is ours. Where no lock file can be made (a read-only folder,
    // where the file cannot be written either) nothing is locked and locked() is false.
    explicit FileLock(const std::string& path);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_.valid(); }

private:
    UniqueFd fd_;
};

} // namespace kalmora
