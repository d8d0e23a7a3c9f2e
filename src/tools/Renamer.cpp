/*
 * Works out new names for a list of files from a mask, then renames them. plan() only looks at the
 * disk and gives each entry a verdict; run() acts on those verdicts in the same order, which
 * matters because an earlier rename can free a name for a later one. Both work on entries_, and
 * sizes_ holds the picture size read for the same index. For each rename the run notes it in the
 * journal, then for the tags, and only then touches the file; a failure after the journal note
 * takes that note back.
 */
#include "tools/Renamer.h"

#include "foundation/AtomicFile.h"
#include "foundation/Paths.h"
#include "pictures/FileTypes.h"
#include "pictures/PictureReader.h"
#include "platform/QtBridge.h"
#include "tags/TagRegistry.h"
#include "foundation/TextUtils.h"
#include "tools/RenamerMask.h"
#include "tools/TaggedMoves.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace kalmora {

// The size is taken from entries_, since the parameter has been moved from by then. This relies on
// entries_ being declared before sizes_.
Renamer::Renamer(std::vector<std::string> entries, PictureSizeFunction reader)
    : entries_(std::move(entries)), reader_(std::move(reader)), sizes_(entries_.size())
{
}

// Throws std::out_of_range for a bad index. A size already read for the index is kept until
// forgetSizes().
void Renamer::setEntry(int index, const std::string& path) { entries_.at(size_t(index)) = path; }

void Renamer::forgetSizes() { sizes_.assign(entries_.size(), std::nullopt); }

// Failures are cached like sizes, so an unreadable picture is not tried again at each change of
// the mask. The reference points into sizes_ and ends with forgetSizes().
const Result<QSize>& Renamer::pictureSize(int index)
{
    std::optional<Result<QSize>>& cached = sizes_[size_t(index)];
    if (!cached)
        cached.emplace(reader_(entries_[size_t(index)]));
    return *cached;
}

namespace {

bool entryExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

long nameMaxOf(const std::string& folder)
{
    const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 on an error or when there is no fixed limit; 255 serves for both.
    return max > 0 ? max : 255;
}

} // namespace

std::vector<PlannedRename> Renamer::plan(const std::string& mask)
{
    const bool needPixels = MaskNeedsPictureSize(mask);
    std::vector<PlannedRename> out(entries_.size());
    std::unordered_map<std::string, int> claimed;   // new path -> entry that gets it
    std::unordered_set<std::string> movedAway;      // old paths of entries renamed before
    std::unordered_map<std::string, long> nameMax;  // per folder

    for (size_t i = 0; i < entries_.size(); ++i) {
        PlannedRename& p = out[i];
        p.oldPath = entries_[i];
        struct stat st {};
        // stat follows links, so a symbolic link to a regular file is planned like a file, while
        // one to a folder or to nothing counts as missing.
        if (::stat(p.oldPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            p.verdict = RenameVerdict::Missing;
            continue;
        }
        MaskValues values;
        values.size = st.st_size;
        // The number is the place in the list, from 1, not a count of renames: with the second
        // entry missing, the third still gets 3.
        values.number = int(i) + 1;
        if (needPixels) {
            const Result<QSize>& size = pictureSize(int(i));
            if (!size.ok()) {
                p.verdict = RenameVerdict::Unreadable;
                p.reason = size.outcome().message().empty() ? std::string("the picture cannot be read")
                                                            : size.outcome().message();
                continue;
            }
            values.width = size.value().width();
            values.height = size.value().height();
        }
        const PathParts parts = SplitPath(p.oldPath);
        const std::string extension = ExtractFileExt(parts.name);
        const std::string base = ExpandMask(mask, values);
        p.newPath = parts.folder + base + extension;

        // The limit is asked once per folder, not once per file.
        auto limit = nameMax.find(parts.folder);
        if (limit == nameMax.end())
            limit = nameMax.emplace(parts.folder, nameMaxOf(parts.folder)).first;
        p.reason = NameRefusal(base, extension, limit->second);
        if (!p.reason.empty()) {
            p.verdict = RenameVerdict::Refused;
            continue;
        }
        const std::string key = PathKey(p.newPath);
        if (key == PathKey(p.oldPath)) {
            // Nothing is claimed here, yet the name stays taken: the file exists and is not in
            // movedAway, so a later entry wanting it collides below.
            p.verdict = RenameVerdict::Unchanged;
        } else if (auto first = claimed.find(key); first != claimed.end()) {
            // The first in the list wins: if a and b would both become x, a is renamed and b
            // collides.
            p.verdict = RenameVerdict::Collides;
            p.reason = SplitPath(out[size_t(first->second)].oldPath).name + " gets this name first";
        } else if (entryExists(p.newPath) && !movedAway.count(key)) {
            // A file renamed away earlier in the run frees its name in time; any other does not.
            p.verdict = RenameVerdict::Collides;
            // List order decides: with a to b listed before b to c, a collides because b is still
            // there. With b to c listed first, b is in movedAway and a may take its name.
            p.reason = "a file of this name exists";
        } else {
            p.verdict = RenameVerdict::Rename;
            // Recorded only for entries that will be renamed, since the others neither take a new
            // name nor free their old one.
            claimed.emplace(key, int(i));
            movedAway.insert(PathKey(p.oldPath));
        }
    }
    return out;
}

std::vector<PathMove> Renamer::run(const std::vector<PlannedRename>& plan, RenameJournal* journal,
                                   const RenameCallbacks& callbacks)
{
    const auto log = [&](const std::string& line) {
        if (callbacks.log)
            callbacks.log(line);
    };
    std::vector<PathMove> moves;
    log("Starting rename job for " + std::to_string(entries_.size()) + " files.");
    // The files' tags follow them in one write for the run; noted with each rename, so
    // that a run killed before that write loses none.
    (void)FinishInterruptedMoves(TagRegistryFile());
    TaggedMoves tagged(TagRegistryFile(), {}, JournalFolder(), std::max<size_t>(1, plan.size()));

    bool stopped = false;
    for (size_t i = 0; i < entries_.size() && i < plan.size(); ++i) {
        // Looked at between entries only, so a rename once begun is completed, and the journal and
        // tags are still finished after the loop.
        if (callbacks.stop && *callbacks.stop) {
            stopped = true;
            break;
        }
        const PlannedRename& p = plan[i];
        // Also skips what an earlier run of the same plan has renamed, as entries_ holds the new
        // path by then. entryDone is not called for such an entry.
        if (p.oldPath != entries_[i])
            continue;  // planned for another list
        switch (p.verdict) {
        case RenameVerdict::Missing:
            break;
        case RenameVerdict::Unreadable:
            log("Cannot read the picture! - " + p.oldPath + " (" + p.reason + ")");
            break;
        case RenameVerdict::Refused:
            log("Refused to rename! - " + p.oldPath + " (" + p.reason + ")");
            break;
        case RenameVerdict::Collides:
            log("Faild to rename! - " + p.oldPath);
            break;
        case RenameVerdict::Unchanged:
            log(SplitPath(p.oldPath).name + " - Name unchanged");
            break;
        case RenameVerdict::Rename:
            if (journal)
                if (const Outcome noted = journal->record(p.oldPath, p.newPath); !noted) {
                    log("Faild to rename! - " + p.oldPath + " (the undo journal cannot be written: " + noted.text()
                        + ")");
                    // Leaves the switch, not the loop: without a journal note this file keeps its
                    // name, and the run goes on to entryDone and the next entry.
                    break;
                }
            if (const Outcome noted = tagged.before(p.oldPath, p.newPath); !noted) {
                // The journal already holds this rename, so it has to be taken back before the
                // entry is given up.
                if (journal)
                    journal->failed();
                log("Faild to rename! - " + p.oldPath + " (its tags cannot be noted: " + noted.text() + ")");
                break;
            }
            // The plan may be older than the folder's present state; a file that has taken the new
            // name since makes this fail instead of being overwritten.
            if (RenameNoReplace(p.oldPath, p.newPath)) {
                (void)tagged.after(true);
                log(SplitPath(p.oldPath).name + " - Renamed to " + SplitPath(p.newPath).name);
                // Lets the next plan start from the new name; the size cached under this index
                // still belongs to the same picture.
                entries_[i] = p.newPath;
                moves.emplace_back(p.oldPath, p.newPath);
                if (callbacks.renamed)
                    callbacks.renamed(moves.back());
            } else {
                (void)tagged.after(false);
                if (journal)
                    journal->failed();
                log("Faild to rename! - " + p.oldPath);
            }
            break;
        }
        if (callbacks.entryDone)
            callbacks.entryDone(int(i));
    }
    // Reached after a stop as well, so a stopped run does not count as cut short. If nothing was
    // recorded this does nothing and the previous journal stays.
    if (journal)
        journal->finish();
    // The files keep their new names even if this fails; the failure is only logged and the moves
    // are still returned.
    if (const Outcome carried = tagged.finish(); !carried)
        log("The tags could not follow the new names: " + carried.text());
    log(stopped ? "Renaming job stopped" : "Renaming job complete");
    return moves;
}

// Counts clashes with files on disk as well as those between entries; an empty plan has none.
bool HasCollisions(const std::vector<PlannedRename>& plan)
{
    for (const PlannedRename& p : plan)
        if (p.verdict == RenameVerdict::Collides)
            return true;
    return false;
}

std::string PreviewLine(const PlannedRename& p)
{
    const std::string oldName = SplitPath(p.oldPath).name;
    switch (p.verdict) {
    case RenameVerdict::Rename: return oldName + " -> " + SplitPath(p.newPath).name;
    case RenameVerdict::Unchanged: return oldName + " - Name unchanged";
    case RenameVerdict::Missing: return oldName + " - Missing, skipped";
    case RenameVerdict::Unreadable: return oldName + " - Cannot read the picture, skipped (" + p.reason + ")";
    case RenameVerdict::Refused: return oldName + " - Refused (" + p.reason + ")";
    case RenameVerdict::Collides:
        return "COLLISION: " + oldName + " -> " + SplitPath(p.newPath).name + " (" + p.reason + ")";
    }
    // Reached only by a value outside the enumerators, as each verdict returns above.
    return oldName;
}

} // namespace kalmora
