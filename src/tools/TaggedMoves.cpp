/*
 * Moves are written down before they happen and settled in batches, so that the disk and the
 * journal together tell what is still owed to the tag file. For each file the caller runs
 * before(), moves it, then calls after() with the result, and ends the run with finish(). before()
 * leaves the pair in pending_, after() passes it on to batch_, and a full batch goes through
 * carry_ and is marked as carried in the journal. FinishInterruptedMoves replays the same records,
 * checking each move against the disk.
 */
#include "tools/TaggedMoves.h"

#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"
#include "tags/TagRegistry.h"

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <unordered_set>

namespace kalmora {

namespace {

// A header holds the format and the tag file; a move holds the old path, the new path, then the
// tags. A failed record cancels the move before it, a carried one settles all moves before it.
constexpr char kHeader = 'H', kMove = 'M', kFailed = 'F', kCarried = 'C';
constexpr const char* kFormat = "KalmoraMoves 1";
constexpr const char* kSuffix = ".move";

// lstat looks at the entry itself, so a symbolic link whose target is missing still exists.
bool entryExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Not the opposite of entryExists: on another error, such as a folder that may not be searched,
// both are false and the move is not taken as done.
bool entryGone(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

struct NotedMove {
    std::string from, to;
    std::vector<std::string> tags;
};

// The moves noted after the last batch whose tags were carried.
std::vector<NotedMove> uncarried(const std::vector<JournalRecord>& records)
{
    std::vector<NotedMove> moves;
    // Record 0 is the header. With moves a and b, a failed record, a carried record and then move
    // c, b is popped, a is cleared and only c is left. A last move without an outcome is kept too,
    // so the caller must check whether it happened.
    for (size_t i = 1; i < records.size(); ++i) {
        const JournalRecord& r = records[i];
        if (r.kind == kCarried)
            moves.clear();
        else if (r.kind == kFailed && !moves.empty())
            moves.pop_back();
        else if (r.kind == kMove && r.fields.size() >= 2)
            moves.push_back({r.fields[0], r.fields[1], {r.fields.begin() + 2, r.fields.end()}});
    }
    return moves;
}

// Puts back the tags a tagging dropped while the file's entry named its old path.
void restoreTags(const std::string& tagFile, const std::vector<NotedMove>& moved)
{
    std::unordered_set<std::string> known;
    for (const std::string& name : LoadTagNames(tagFile))
        known.insert(FoldCase(name));
    std::map<std::string, std::unordered_set<std::string>> members;  // by tag, path keys
    for (const NotedMove& m : moved)
        for (const std::string& tag : m.tags) {
            if (!known.count(FoldCase(tag)))
                continue;  // erased since: it stays erased
            auto [it, fresh] = members.try_emplace(tag);
            if (fresh)
                for (const std::string& path : TaggedFiles(tagFile, tag))
                    it->second.insert(PathKey(TrimPath(path)));
            // The insert is also the membership test: a path already under the tag, or met twice
            // in the moves, is not added again.
            if (it->second.insert(PathKey(m.to)).second)
                AddFileToTag(tagFile, tag, m.to);
        }
}

} // namespace

TaggedMoves::TaggedMoves(std::string tagFile, TagCarrier carry, std::string journalFolder, size_t batchSize)
    : tagFile_(std::move(tagFile)),
      carry_(std::move(carry)),
      journalFolder_(std::move(journalFolder)),
      batchSize_(batchSize ? batchSize : 1)
{
    // The member is copied because the parameter has been moved from; the copy also keeps the
    // function independent of this object.
    if (!carry_)
        carry_ = [file = tagFile_](const PathMoves& moves) { return MoveTaggedPaths(file, moves); };
}

// A run that did not finish leaves its journal: the next run carries what it could not.
TaggedMoves::~TaggedMoves() = default;

// A missing tag file counts as loaded with no tags. A failed read clears the flag again, so the
// next before() retries from an empty map.
Outcome TaggedMoves::loadTags()
{
    tagsByPath_.clear();
    tagsLoaded_ = true;
    if (!TagFileExists(tagFile_))
        return {};
    try {
        TBigIniFile store(tagFile_);
        std::vector<std::string> members;
        for (const std::string& tag : ReadTagNames(store)) {
            members.clear();
            store.ReadList(TagSection(tag), members, "");
            for (const std::string& path : members)
                tagsByPath_[PathKey(TrimPath(path))].push_back(tag);
        }
        return {};
    } catch (const std::exception& e) {
        tagsLoaded_ = false;
        return Outcome::failedWith(e.what(), tagFile_);
    }
}

Outcome TaggedMoves::before(const std::string& from, const std::string& to)
{
    // The journal is opened by the first move, so a run without moves leaves none. The suffix is
    // passed without its dot.
    if (!journal_.isOpen())
        if (Outcome opened = journal_.open(
                IncludeTrailingDelimiter(journalFolder_) + UniqueJournalName("Moves", kSuffix + 1),
                {kHeader, {kFormat, tagFile_}});
            !opened)
            return opened;
    if (!tagsLoaded_)
        if (Outcome loaded = loadTags(); !loaded)
            return loaded;
    JournalRecord record{kMove, {from, to}};
    if (const auto it = tagsByPath_.find(PathKey(from)); it != tagsByPath_.end())
        record.fields.insert(record.fields.end(), it->second.begin(), it->second.end());
    pending_ = {from, to};
    return journal_.append(record);
}

Outcome TaggedMoves::after(bool moved)
{
    // Only failure is recorded; a move record with no failed record after it stands for a move
    // that may have happened.
    if (!moved)
        return journal_.append({kFailed, {}});
    batch_.push_back(std::move(pending_));
    if (batch_.size() < batchSize_)
        return {};
    return carryBatch();
}

Outcome TaggedMoves::carryBatch()
{
    if (batch_.empty())
        return {};
    // On failure batch_ is kept, so the next successful move or finish() tries again with
    // everything in it. The carried record is written only after success: a run cut off between
    // the two has its moves replayed rather than lost.
    if (Outcome carried = carry_(batch_); !carried)
        return carried;
    batch_.clear();
    tagsLoaded_ = false;  // the next batch reads the tags as they are now
    return journal_.append({kCarried, {}});
}

Outcome TaggedMoves::finish()
{
    if (!journal_.isOpen())
        return {};
    if (Outcome carried = carryBatch(); !carried)
        return carried;
    journal_.remove();
    return {};
}

MoveRecovery FinishInterruptedMoves(const std::string& tagFile, const std::string& journalFolder)
{
    MoveRecovery recovery;
    for (const std::string& path : JournalsIn(journalFolder, kSuffix)) {
        LeftJournal journal;
        if (const Outcome took = journal.take(path, kHeader); !took) {
            recovery.problems.push_back(took.text());
            continue;
        }
        if (!journal.taken())
            continue;
        const std::vector<JournalRecord>& records = journal.records();
        if (records.front().fields.size() < 2 || records.front().fields[1] != tagFile)
            continue;  // another tag file's
        ++recovery.journals;
        std::vector<NotedMove> moved;
        // A run may end after noting a move but before making it; the old path is then still there
        // and the move is left out.
        for (NotedMove& m : uncarried(records))
            if (entryGone(m.from) && entryExists(m.to))
                moved.push_back(std::move(m));
        PathMoves pairs;
        for (const NotedMove& m : moved)
            pairs.emplace_back(m.from, m.to);
        if (const Outcome carried = MoveTaggedPaths(tagFile, pairs); !carried) {
            recovery.problems.push_back("The tags of moved files could not be carried: " + carried.text());
            continue;
        }
        try {
            // This runs after the carry, so tags that went along are already found on the new path
            // and only the dropped ones are added. Every failure up to here skips the removal of
            // the journal.
            restoreTags(tagFile, moved);
        } catch (const std::exception& e) {
            recovery.problems.push_back("The tags of moved files could not be carried: " + std::string(e.what()));
            continue;
        }
        recovery.moved += moved.size();
        journal.remove();
    }
    return recovery;
}

} // namespace kalmora
