#pragma once
// The batch renamer without its dialog: the plan of a mask over a list of files (the
// preview), and the run that carries the plan out, entry by entry, with its log lines.

#include "foundation/Outcome.h"
#include "tools/FileOpsProgress.h"
#include "tools/RenameJournal.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalmora {


enum class RenameVerdict {
    Rename,     // gets newPath
    Unchanged,  // the mask gives the name it has
    Missing,    // the file is gone: skipped without a word, its number used up
    Unreadable, // the mask needs its size in pixels and the picture cannot be read
    Refused,    // the new name would leave the folder, hide the file or is too long
    Collides    // another entry gets that name first, or a file of that name exists
};

struct PlannedRename {
    std::string oldPath;
    std::string newPath;  // set for Rename, Unchanged, Refused and Collides
    RenameVerdict verdict = RenameVerdict::Missing;
    std::string reason;   // why, for Unreadable, Refused and Collides
};

struct RenameCallbacks {
    std::function<void(const std::string& line)> log;   // each log line as it happens
    std::function<void(int index)> entryDone;            // after each entry (progress, messages)
    std::function<void(const PathMove& move)> renamed;   // after each rename that happened
    // Checked before each entry: once set, the run ends there as a shorter list would.
    const std::atomic<bool>* stop = nullptr;
};

class Renamer {
public:
    explicit Renamer(std::vector<std::string> entries, PictureSizeFunction reader = ReadPictureSizeOf);

    // Full paths, in order; renames done by run() replace them in place.
    const std::vector<std::string>& entries() const { return entries_; }
    void setEntry(int index, const std::string& path);

    // What the mask would do to every entry now. Sizes read for one plan are kept for
    // the next, so editing the mask reads no picture twice.
    std::vector<PlannedRename> plan(const std::string& mask);
    // Reads every picture afresh at the next plan.
    void forgetSizes();

    // Carries the plan out in order, never over an existing file, noting each rename in
    // the journal first (none: no undo). Colliding entries are skipped with the
    // failed line. The files' tags follow them. Returns the renames that happened.
    std::vector<PathMove> run(const std::vector<PlannedRename>& plan, RenameJournal* journal,
                              const RenameCallbacks& callbacks);

private:
    const Result<QSize>& pictureSize(int index);

    std::vector<std::string> entries_;
    PictureSizeFunction reader_;
    std::vector<std::optional<Result<QSize>>> sizes_;
};

bool HasCollisions(const std::vector<PlannedRename>& plan);
// One preview line for an entry: old name and what becomes of it.
std::string PreviewLine(const PlannedRename& planned);

} // namespace kalmora
