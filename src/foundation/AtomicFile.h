#pragma once
// Writing a whole file so that a crash, a full disk or a killed process never leaves a
// cut file behind: the bytes go to a temporary file beside the target
// (".name.kalmora-XXXXXX.tmp", a mark no file of the user carries),
// are flushed to disk and renamed over it, and the folder is flushed after the rename.
// Every function reports a failure as an Outcome on the target with the system's message
// (its text reads `Cannot write "<path>": <system message>`); on failure the temporary
// file is gone and the old file is whole.

#include "foundation/FileDescriptor.h"
#include "foundation/Outcome.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

enum class ReplaceMode {
    Replace,   // an existing file is replaced; its permissions (and owner, where allowed) are kept
    NoReplace  // an existing entry of that name makes the write fail with EEXIST
};

// Replace: a symbolic link at `path` stays a link and the file it points at is replaced.
Outcome WriteFileAtomically(const std::string& path, std::string_view data, ReplaceMode mode);

// Renames without ever replacing what is at `to` (EEXIST, reported as such), also on file
// systems that refuse the kernel's no-replace rename and hard links; on those a kill
// never leaves an empty or partial file under `to`.
Outcome RenameNoReplace(const std::string& from, const std::string& to);
// The same, giving 0 or the errno value, for callers that tell the reasons apart.
int RenameNoReplaceErrno(const std::string& from, const std::string& to);
// Tests: behave, in this process, as on a file system with neither the no-replace rename
// nor hard links.
void SimulateFileSystemWithoutNoReplace(bool on);

// Whether a file name is one of our temporary files (".<name>.kalmora-XXXXXX.tmp").
bool IsTemporaryFileName(std::string_view name);

// Removes the program's own temporary files left by writers that are gone, in folder:
// ".<name>.kalmora-<6 letters or digits>.tmp", a regular file of our user, not changed
// for two minutes and not locked by a live writer. Writers hold a lock on their
// temporary file for as long as they write, so a slow writer is never disturbed.
// Only those of the given names (without folder), reading the folder once; no names
// means the stale temporary files of every name.
void RemoveStaleTemporaryFilesOf(const std::string& folder, const std::vector<std::string>& names);

// The stale temporary files of every name in the folder, for each writer into it (a
// copy, a move, a scan); a folder swept less than a minute ago is not read again.
void SweepStaleTemporaryFiles(const std::string& folder);
// Tests: as if minutes passed since every sweep of this process.
void ForgetRecentSweeps();

// True when `path` (through symbolic links) is a regular file that its permissions keep
// from being written, by its owner or by us: the user made it read-only. The writer above
// replaces a file rather than writing into it, which a writable folder allows whatever
// the file's own permissions say, so writers of the user's files ask this first.
bool IsReadOnlyFile(const std::string& path);

// Flushes a folder's entries (a rename into it) to disk; failures are ignored, the data
// itself is safe either way.
void SyncFolder(const std::string& folder);

// The streamed form: open(), any number of write(), then commit(); the destructor (or
// discard()) removes an uncommitted temporary file.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file for `path` (sweeping the folder's stale ones first, unless
    // the caller sweeps a whole batch at once).
    Outcome open(const std::string& path, bool removeStale = true);
    Outcome write(std::string_view bytes);
    // The temporary file, for fchmod/futimens by callers that copy attributes.
    int fd() const { return file_.get(); }
    // Flushes, closes and renames onto the target, then flushes the folder. Flush::ByCaller
    // is for batches: the caller has flushed the data (one syncfs for many files) and
    // flushes the folder once afterwards. Flush::Never is for caches that remake a lost
    // file cheaply: the file still appears whole or not at all.
    enum class Flush { Now, ByCaller, Never };
    Outcome commit(ReplaceMode mode, Flush flush = Flush::Now);
    // The two halves for a batch of files flushed with one syncfs(): closeUnflushed()
    // ends the writing, publish() renames onto the target without flushing the folder.
    // An unpublished temporary file is still removed by the destructor.
    Outcome closeUnflushed();
    Outcome publish(ReplaceMode mode);
    const std::string& temporaryPath() const { return temp_; }
    const std::string& folder() const { return folder_; }
    void discard();
    bool isOpen() const { return file_.valid(); }

private:
    Outcome fail(int err);

    UniqueFd file_;
    std::string target_;   // symbolic links resolved
    std::string given_;    // as the caller named it, for messages
    std::string temp_;
    std::string folder_;
};

} // namespace kalmora
