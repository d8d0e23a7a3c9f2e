/*
 * Records the moves of a scan on disk and uses the record to complete a scan that was cut short.
 * While a scan runs, a header goes in first, then a record before each move, and the journal is
 * removed at the end. A later run reads left journals, keeps the moves that the disk confirms, and
 * then either relinks the entries or drops the journal. Writer and reader rely on the same field
 * order and format text, so both must change together.
 */
#include "collection/ScanJournal.h"

#include "collection/CollectionRelink.h"
#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"

#include <cerrno>
#include <map>
#include <sys/stat.h>

namespace kalmora {

namespace {

constexpr char kHeader = 'S', kMove = 'M';
constexpr const char* kFormat = "KalmoraScan 1";
constexpr const char* kSuffix = ".scan";

// Only these two errors prove that nothing is there; another failure, such as a denied permission,
// counts as not gone. A dangling link counts as present.
bool entryGone(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

ScanJournal::ScanJournal(std::string folder) : folder_(std::move(folder)) {}

Outcome ScanJournal::begin(const std::string& collection, const std::string& outputDir, RelinkIntent intent)
{
    // The collection goes in as a full path because FindInterruptedScans compares it as text with
    // its own AbsolutePath result. Adding 1 to kSuffix skips the dot, giving "scan".
    return journal_.open(IncludeTrailingDelimiter(folder_) + UniqueJournalName("Scan", kSuffix + 1),
                         {kHeader,
                          {kFormat, AbsolutePath(collection), AbsolutePath(outputDir),
                           intent == RelinkIntent::Relink ? "relink" : "ask"}});
}

Outcome ScanJournal::noteMove(const ScanEntryResult& r, const std::string& target)
{
    return journal_.append({kMove, {r.category, std::to_string(r.entryIndex), r.entry, r.foundAt, target}});
}

void ScanJournal::finish() { journal_.remove(); }

std::vector<InterruptedScan> FindInterruptedScans(const std::string& collection, const std::string& folder)
{
    const std::string wanted = AbsolutePath(collection);
    std::vector<InterruptedScan> scans;
    for (const std::string& path : JournalsIn(folder, kSuffix)) {
        auto journal = std::make_shared<LeftJournal>();
        // One that is not ours is another program's business: passed over quietly.
        if (!journal->take(path, kHeader) || !journal->taken())
            continue;
        const std::vector<std::string>& header = journal->records().front().fields;
        if (header.size() < 4 || header[0] != kFormat || header[1] != wanted)
            continue;
        InterruptedScan scan;
        scan.collection = header[1];
        scan.outputDir = header[2];
        scan.intent = header[3] == "relink" ? RelinkIntent::Relink : RelinkIntent::Ask;
        // A name taken meanwhile is tried again under the next: the last try per entry is the one.
        std::map<std::pair<std::string, size_t>, ScanEntryResult> last;
        // Record 0 is the header. A record of another kind, with a wrong field count or an
        // unreadable index is skipped alone, and the rest still count.
        for (size_t i = 1; i < journal->records().size(); ++i) {
            const JournalRecord& r = journal->records()[i];
            if (r.kind != kMove || r.fields.size() != 5)
                continue;
            const auto index = ParseStoredSize(r.fields[1]);
            if (!index)
                continue;
            ScanEntryResult result;
            result.category = r.fields[0];
            result.entryIndex = size_t(*index);
            result.entry = r.fields[2];
            result.foundAt = r.fields[3];
            result.target = r.fields[4];
            result.outcome = ScanOutcome::Found;
            result.gathered = GatherOutcome::Moved;
            // If entry 5 was noted for "a.jpg" and then for "a (2).jpg", only the second stays.
            // std::move is merely a cast here, so the key is built before the fields are moved
            // out.
            last[{result.category, result.entryIndex}] = std::move(result);
        }
        // A note is written before its move and so proves only the intent. The source gone and the
        // target present together show that the move went through.
        for (auto& [key, result] : last)
            if (entryGone(result.foundAt) && FileExists(result.target))
                scan.moved.push_back(std::move(result));
        // Handed over even when no move was confirmed, so the caller can still finish or drop the
        // scan.
        scan.journal = std::move(journal);
        scans.push_back(std::move(scan));
    }
    return scans;
}

size_t FinishInterruptedScan(CollectionFile& file, InterruptedScan& scan, const ScanCallbacks& callbacks)
{
    // A copy, so scan.moved is still whole if a later step throws.
    std::vector<ScanEntryResult> results = scan.moved;
    // Entries still missing whose pictures sit in the output folder: moved before the
    // kill, or gathered by an earlier scan that was never linked.
    struct stat st {};
    if (::stat(scan.outputDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Search and output folder are the same and dryRun is set, because the pictures are to be
        // located where they lie, not gathered again.
        ScanOptions options;
        options.searchDir = scan.outputDir;
        options.outputDir = scan.outputDir;
        options.dryRun = true;
        options.onlyMissing = true;
        ScanReport found = ScanCollection(file, options, callbacks);
        for (ScanEntryResult& r : found.results)
            if (r.outcome == ScanOutcome::Found) {
                r.target = r.foundAt;
                results.push_back(std::move(r));
            }
    }
    const size_t changed = RelinkCollection(file, results);
    // Must follow the write: if RelinkCollection throws, this is not reached and the next run can
    // still find the journal.
    DropInterruptedScan(scan);
    return changed;
}

void DropInterruptedScan(InterruptedScan& scan)
{
    if (scan.journal)
        scan.journal->remove();
    // Clearing the pointer makes a second call do nothing.
    scan.journal.reset();
}

std::string InterruptedScanLine(const InterruptedScan& scan)
{
    return "An earlier scan of this collection was cut short after moving " +
           CountOf(scan.moved.size(), "picture", "pictures") + " into " + scan.outputDir +
           " before its entries were pointed at them";
}

} // namespace kalmora
