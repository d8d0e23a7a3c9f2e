#pragma once
// Verifying a collection against the disk and scanning a folder for its pictures by
// content. No widgets: callers give callbacks and a stop flag, and read the results.

#include "collection/CollectionFile.h"
#include "collection/Gather.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kalmora {

// A stored CRC ("1A2B3C4D") or size ("12345") as a number; nothing when missing or malformed.
std::optional<std::uint32_t> ParseStoredCrc(const std::string& text);
std::optional<std::int64_t> ParseStoredSize(const std::string& text);

// A picture checked against its entry's stored size and CRC, with one open.
struct StoredCheck {
    enum Result { Same, Missing, Differs } result = Missing;
    std::string reason;  // "size differs", "CRC differs", the system's message; empty when missing
};
StoredCheck CheckAgainstStored(const std::string& path, const std::string& storedCrc, const std::string& storedSize);

// Said of an entry written on Windows as a full path, which names nothing here.
inline constexpr const char* kWrittenOnWindows = "written on Windows";

// The files of a folder (and its subfolders when asked) by size and by file name,
// walked once.
class SearchIndex {
public:
    // Fails when the folder is missing or cannot be listed.
    Outcome build(const std::string& folder, bool recurse);
    // Adds the files of another folder, after those already there.
    Outcome add(const std::string& folder, bool recurse);
    const std::vector<std::string>& ofSize(std::int64_t size) const;
    const std::vector<std::string>& named(const std::string& name) const;
    size_t fileCount() const { return count_; }

private:
    std::unordered_map<std::int64_t, std::vector<std::string>> bySize_;
    std::unordered_map<std::string, std::vector<std::string>> byName_;
    size_t count_ = 0;
};

// ---- Verify ----

enum class VerifyStatus { OK, Missing, Changed };

struct VerifyProblem {
    std::string category;
    std::string entry;   // as stored
    std::string path;    // full path
    VerifyStatus status = VerifyStatus::Missing;
    std::string reason;  // "size differs", "CRC differs", the system's message, ...
};

struct VerifyCategoryCount {
    std::string name;
    size_t ok = 0, missing = 0, changed = 0;
};

struct VerifyReport {
    std::vector<VerifyCategoryCount> categories;
    std::vector<VerifyProblem> problems;  // in category and entry order
    size_t ok = 0, missing = 0, changed = 0;
    bool stopped = false;
    bool allFine() const { return missing == 0 && changed == 0 && !stopped; }
};

struct CheckCallbacks {
    // Called on the calling thread only.
    std::function<void(size_t done, size_t total)> progress;
    const std::atomic<bool>* stop = nullptr;
};

// Checks every entry of the named categories (all when empty); sizes first, CRCs only
// where the size still matches, in parallel.
VerifyReport VerifyCollection(CollectionFile& file, const std::vector<std::string>& categories,
                              const CheckCallbacks& callbacks = {});

// ---- Scan ----

struct ScanOptions {
    std::string searchDir, outputDir;
    bool useFileName = false;       // "Use filename in check"
    bool move = false;              // "Move files when found"
    bool perCategory = false;       // "Append Category name to output path"
    bool recurse = true;            // "Recurse search directory"
    bool dryRun = false;            // find only, gather nothing
    bool onlyMissing = false;       // an entry whose file is at its place is in place, unread
    std::vector<std::string> categories;  // empty: all
};

// InPlace: the file at the entry's own place has the stored size and CRC; it is not searched for.
enum class ScanOutcome { Found, Missing, Failed, InPlace };

struct ScanEntryResult {
    std::string category;
    std::string entry;        // as stored
    size_t entryIndex = 0;    // 0-based in the category's lists
    ScanOutcome outcome = ScanOutcome::Missing;
    bool byNameAndSize = false;  // the stored CRC or size was missing or malformed
    std::string foundAt;
    GatherOutcome gathered = GatherOutcome::Failed;  // meaningful when target is set
    std::string target;
    std::string error;
};

struct ScanSummary {
    size_t found = 0, inPlace = 0, copied = 0, moved = 0, alreadyThere = 0, missing = 0, skipped = 0, failed = 0;
};

struct ScanReport {
    std::vector<ScanEntryResult> results;
    ScanSummary summary;
    bool stopped = false;
    std::string error;  // set when the scan could not start
    bool anyGathered() const;
};

struct ScanCallbacks {
    std::function<void(size_t category, size_t categories, const std::string& name)> category;
    std::function<void(size_t entry, size_t entries)> entry;
    // In entry order; a copy is reported once its batch of copies is in place on disk.
    std::function<void(const ScanEntryResult&)> result;
    std::function<void(const std::string& line)> note;  // walking, CRC counts
    const std::atomic<bool>* stop = nullptr;  // checked between files
    // Told each move about to be tried, before the picture moves; a failure leaves that
    // picture where it is.
    std::function<Outcome(const ScanEntryResult& r, const std::string& target)> beforeMove;
};

ScanReport ScanCollection(CollectionFile& file, const ScanOptions& options, const ScanCallbacks& callbacks = {});

// One log line for a result (found where, copied or moved to where, or not found).
std::string ScanLogLine(const ScanEntryResult& result);
std::string ScanSummaryLine(const ScanSummary& summary, bool stopped);

} // namespace kalmora
