/*
 * Plans and applies the move of a leading folder in collection entries. Planning takes three
 * passes: a serial one swaps the prefix and rules out new entries that are too long or already
 * stored; a parallel one checks the files of the rest against the stored size and CRC; a last
 * serial one settles clashes and counts outcomes. Applying hands the plan's rewritten entries on
 * by category, index and old text, so these must stay as planned in between. The text functions
 * describe the same plan, either as a dry run or as done.
 */
#include "collection/FolderRelink.h"

#include "collection/CollectionRelink.h"
#include "collection/ParallelFor.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <unordered_set>

namespace kalmora {

namespace {

bool isWindowsSep(char c) { return c == '\\' || c == '/'; }

// A prefix written on Windows is compared as Windows compares: without regard to
// letter case, either slash a separator.
struct Prefix {
    // Holds no trailing separator, so rest() can demand one right after it. A prefix of "/" thus
    // becomes an empty text, which matches any path that starts with "/".
    std::string text;
    bool windows = false;

    explicit Prefix(std::string from)
    {
        // A backslash anywhere, or a letter and a colon as in "D:/Pics", marks the Windows form.
        // Such text skips AbsolutePath and is kept as given, apart from its trailing separators.
        windows = from.find('\\') != std::string::npos ||
                  (from.size() >= 2 && std::isalpha(static_cast<unsigned char>(from[0])) && from[1] == ':');
        if (!windows)
            from = AbsolutePath(from);
        while (!from.empty() && (windows ? isWindowsSep(from.back()) : from.back() == '/'))
            from.pop_back();
        text = std::move(from);
    }

    // What follows the prefix (from its separator on), or nothing when `full` is not under it.
    std::optional<std::string> rest(const std::string& full) const
    {
        // A path as long as the prefix can at best be the folder itself, with nothing below it.
        // Leaving here also keeps the index text.size() further down in range.
        if (full.size() <= text.size())
            return std::nullopt;
        for (size_t i = 0; i < text.size(); ++i) {
            const char a = full[i], b = text[i];
            const bool same = windows ? (isWindowsSep(a) && isWindowsSep(b)) ||
                                            std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b))
                                      : a == b;
            if (!same)
                return std::nullopt;
        }
        // The match must end at a folder boundary: under "/mnt/a", "/mnt/a/x.jpg" passes, while
        // "/mnt/abc/x.jpg" is refused because "b" follows the prefix.
        const char sep = full[text.size()];
        if (!(windows ? isWindowsSep(sep) : sep == '/'))
            return std::nullopt;
        // The separator stays in front so that the caller can append the result straight to the
        // target. With prefix "D:\Pics", the path "d:/pics\a\b.jpg" gives "/a/b.jpg".
        std::string r = full.substr(text.size());
        if (windows)
            std::replace(r.begin(), r.end(), '\\', '/');
        return r;
    }
};

// Carries the stored CRC and size along, because the check runs after the category's lists have
// gone out of scope.
struct Candidate {
    FolderRelinkEntry entry;
    std::string crc, size;
};

// Gives an empty text past the end, so a CRC or size list shorter than the entry list is not read
// out of bounds.
const std::string& at(const std::vector<std::string>& list, size_t i)
{
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

} // namespace

FolderRelinkReport PlanFolderRelink(CollectionFile& file, const std::string& from, const std::string& to,
                                    const CheckCallbacks& callbacks)
{
    const Prefix prefix(from);
    std::string target = AbsolutePath(to);
    // What rest() returns starts with "/", so an empty target joins to "/a.jpg" instead of
    // "//a.jpg".
    if (target == "/")
        target.clear();
    const std::string collectionPath = AbsolutePath(file.path());

    FolderRelinkReport report;
    std::vector<Candidate> candidates;
    for (const std::string& category : file.categories()) {
        const CategoryLists lists = file.readCategory(category);
        // Keys of the entries as stored, including those this plan would move away: a new place
        // named by an entry that is itself due to move still counts as Duplicate.
        std::unordered_set<std::string> stored;
        for (const std::string& e : lists.entries)
            stored.insert(PathKey(e));
        for (size_t i = 0; i < lists.entries.size(); ++i) {
            const std::string& entry = lists.entries[i];
            const bool windowsFull = collection::isWindowsAbsoluteEntry(entry);
            const bool full = windowsFull || collection::isAbsoluteEntry(entry);
            // A Windows entry is compared as stored. Others are resolved against the collection's
            // folder first, so a relative entry can match a full prefix too.
            const std::string fullPath =
                windowsFull ? entry : AbsolutePath(collection::resolveEntry(collectionPath, entry));
            const std::optional<std::string> rest = prefix.rest(fullPath);
            if (!rest) {
                ++report.outside;
                continue;
            }
            Candidate c;
            c.entry.category = category;
            c.entry.index = i;
            c.entry.entry = entry;
            c.entry.newPath = AbsolutePath(target + *rest);
            c.entry.newEntry = full ? c.entry.newPath : collection::relativeEntry(collectionPath, c.entry.newPath);
            // This test must come before the duplicate test: the key of an unchanged entry is in
            // stored, so it would be reported as clashing with itself.
            if (c.entry.newEntry == entry) {
                ++report.outside;  // already there
                continue;
            }
            // The position passed here counts from 1, unlike the 0-based index kept in the entry.
            if (!collection::entryFits(i + 1, c.entry.newEntry))
                c.entry.outcome = FolderRelinkOutcome::TooLong;
            else if (stored.count(PathKey(c.entry.newEntry)))
                c.entry.outcome = FolderRelinkOutcome::Duplicate;
            else
                c.entry.outcome = FolderRelinkOutcome::Rewritten;  // pending the check
            c.crc = at(lists.crcs, i);
            c.size = at(lists.sizes, i);
            candidates.push_back(std::move(c));
        }
    }

    // Chars and not bools, because workers write neighbouring elements at the same time and
    // std::vector<bool> packs several into one byte. An item that a stop kept from starting stays
    // 0.
    std::vector<char> done(candidates.size(), 0);
    ParallelFor(
        candidates.size(),
        [&](size_t n) {
            // Set even for candidates already ruled out, so that they are reported too. Each call
            // touches its own index only, and the threads are joined before the results are read,
            // so no lock is needed.
            done[n] = 1;
            FolderRelinkEntry& e = candidates[n].entry;
            if (e.outcome != FolderRelinkOutcome::Rewritten)
                return;
            const StoredCheck check = CheckAgainstStored(e.newPath, candidates[n].crc, candidates[n].size);
            if (check.result == StoredCheck::Missing) {
                e.outcome = FolderRelinkOutcome::Missing;
                e.reason = check.reason;
            } else if (check.result == StoredCheck::Differs) {
                e.outcome = FolderRelinkOutcome::Differs;
                e.reason = check.reason;
            }
        },
        [&](size_t n) {
            if (callbacks.progress)
                callbacks.progress(n, candidates.size());
        },
        callbacks.stop);

    // Two old entries leading to one new place: the first keeps it.
    std::map<std::string, std::unordered_set<std::string>> taken;
    // Going serially in candidate order makes the winner of a clash independent of thread timing.
    // Only entries that passed the check claim a key, so one whose file differs cannot take the
    // place from a later one that matches.
    for (size_t n = 0; n < candidates.size(); ++n) {
        if (!done[n]) {
            report.stopped = true;
            continue;
        }
        FolderRelinkEntry& e = candidates[n].entry;
        if (e.outcome == FolderRelinkOutcome::Rewritten && !taken[e.category].insert(PathKey(e.newEntry)).second)
            e.outcome = FolderRelinkOutcome::Duplicate;
        switch (e.outcome) {
        case FolderRelinkOutcome::Rewritten: ++report.rewritten; break;
        case FolderRelinkOutcome::Missing: ++report.missing; break;
        case FolderRelinkOutcome::Differs: ++report.differs; break;
        case FolderRelinkOutcome::Duplicate:
        case FolderRelinkOutcome::TooLong: ++report.other; break;
        }
        report.entries.push_back(std::move(e));
    }
    return report;
}

size_t ApplyFolderRelink(CollectionFile& file, const FolderRelinkReport& plan)
{
    std::vector<EntryRewrite> rewrites;
    for (const FolderRelinkEntry& e : plan.entries)
        if (e.outcome == FolderRelinkOutcome::Rewritten)
            rewrites.push_back({e.category, e.index, e.entry, e.newEntry});
    return ApplyEntryRewrites(file, rewrites);
}

std::string FolderRelinkLine(const FolderRelinkEntry& e, bool dryRun)
{
    switch (e.outcome) {
    case FolderRelinkOutcome::Rewritten:
        return (dryRun ? "Would rewrite " : "Rewritten ") + e.entry + " -> " + e.newEntry;
    case FolderRelinkOutcome::Missing:
        return "Left " + e.entry + ": no file at " + e.newPath + (e.reason.empty() ? "" : " (" + e.reason + ")");
    case FolderRelinkOutcome::Differs:
        return "Left " + e.entry + ": " + e.reason + " at " + e.newPath;
    case FolderRelinkOutcome::Duplicate:
        return "Left " + e.entry + ": another entry of " + e.category + " already names " + e.newPath;
    case FolderRelinkOutcome::TooLong:
        return "Left " + e.entry + ": " + e.newEntry + " is too long for the collection file";
    }
    return {};
}

std::string FolderRelinkSummary(const FolderRelinkReport& r, bool dryRun)
{
    // With 2 rewritten, 1 missing, 1 other and 3 outside this gives "Rewrote 2 entries, left 2
    // entries (1 missing, 0 of another size or CRC, 1 other), 3 not under the old folder". The
    // verb is in lower case as it may follow "Stopped: "; the first letter is raised at the end.
    std::string line = (r.stopped ? "Stopped: " : "") + std::string(dryRun ? "would rewrite " : "rewrote ") +
                       CountOf(r.rewritten, "entry", "entries") + ", left " +
                       CountOf(r.missing + r.differs + r.other, "entry", "entries") + " (" +
                       std::to_string(r.missing) + " missing, " + std::to_string(r.differs) +
                       " of another size or CRC";
    if (r.other)
        line += ", " + std::to_string(r.other) + " other";
    line += "), " + std::to_string(r.outside) + " not under the old folder";
    line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
    return line;
}

} // namespace kalmora
