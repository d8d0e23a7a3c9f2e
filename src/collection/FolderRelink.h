#pragma once
// Moving the leading folder of a collection's entries to another folder (a disk now
// mounted elsewhere, a Windows drive now reached under a Linux mount). An entry is
// rewritten only where the rewritten one leads to a file of the stored size and CRC.

#include "collection/CollectionCheck.h"

#include <string>
#include <vector>

namespace kalmora {

enum class FolderRelinkOutcome {
    Rewritten,   // the new place holds the stored picture
    Missing,     // no file at the new place
    Differs,     // a file of another size or CRC there (or the stored values are damaged)
    Duplicate,   // another entry of the category already names the new place
    TooLong,     // the new entry does not fit on a line of the collection file
};

struct FolderRelinkEntry {
    std::string category;
    size_t index = 0;        // 0-based in the category's lists
    std::string entry;       // as stored
    std::string newEntry;    // as it would be stored
    std::string newPath;     // full path of the new place
    FolderRelinkOutcome outcome = FolderRelinkOutcome::Missing;
    std::string reason;      // for Differs: "size differs", "CRC differs", ...
};

struct FolderRelinkReport {
    std::vector<FolderRelinkEntry> entries;  // the entries under `from`, in category and entry order
    size_t rewritten = 0, missing = 0, differs = 0, other = 0;
    size_t outside = 0;  // entries not under `from`, left as they are
    bool stopped = false;
};

// Which entries under `from` (a full path of this system, or one written on Windows,
// compared without regard to case and separator) would lead under `to` (a full path),
// each checked against its stored size and CRC, in parallel. An entry keeps its form:
// a relative one stays relative to the collection's folder. Nothing is written.
FolderRelinkReport PlanFolderRelink(CollectionFile& file, const std::string& from, const std::string& to,
                                    const CheckCallbacks& callbacks = {});

// Writes the rewritten entries of the plan in one write of the file (when there is any).
// Returns the number of entries changed. Throws IniFileError when the file cannot be written.
size_t ApplyFolderRelink(CollectionFile& file, const FolderRelinkReport& plan);

// One log line per entry of the plan, and the closing count.
std::string FolderRelinkLine(const FolderRelinkEntry& entry, bool dryRun);
std::string FolderRelinkSummary(const FolderRelinkReport& report, bool dryRun);

} // namespace kalmora
