#pragma once
// Gathering a found picture into an output folder: copied (atomically, keeping its
// modification time) or moved, never over an existing file.

#include "foundation/Outcome.h"

#include <functional>
#include <string>

namespace kalmora {

class CopyBatch;

enum class GatherOutcome {
    Copied,
    Moved,
    AlreadyThere,  // an identical file of that name was there (or it is the file itself)
    Failed
};

struct GatherResult {
    GatherOutcome outcome = GatherOutcome::Failed;
    std::string target;  // where the picture now is in the output folder
    std::string error;   // the system's message for Failed
};

// folder must exist. A different file of the same name keeps its place and the picture
// gets a distinct name ("name (2).jpg", ...). A move across file systems copies, flushes,
// compares the copy with the source and only then removes the source; if it cannot, the
// source stays and no copy is left. With a batch a copy is Copied once staged: it is at
// target when the batch commits (a name taken meanwhile is then GatherFile's again).
// beforeMove is told each target a move is about to try; a failure stops the gathering
// before anything moves, its text in the result's error. A name that would be longer than the
// folder allows fails, naming the target.
using BeforeMove = std::function<Outcome(const std::string& target)>;
GatherResult GatherFile(const std::string& source, const std::string& folder, bool move,
                        CopyBatch* batch = nullptr, const BeforeMove& beforeMove = {});

} // namespace kalmora
