/*
 * Checks the pictures a collection lists against their stored CRC and size, and searches a folder
 * for those not at their place, copying or moving finds into an output folder. VerifyCollection
 * flattens the chosen categories into one list, checks it in parallel and tallies afterwards.
 * ScanCollection runs a Scanner once: it indexes the folders, then for each category matches the
 * entries in parallel and gathers them one by one in order. Parallel workers write only to their
 * own entry's element or under a once_flag, so the report and its counts need no lock.
 */
#include "collection/CollectionCheck.h"

#include "collection/ParallelFor.h"
#include "foundation/AtomicFile.h"
#include "foundation/FileCopy.h"
#include "foundation/FileDescriptor.h"
#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace kalmora {

namespace {

const std::vector<std::string> kNone;

// An empty wanted list selects every category. Otherwise the result follows the file's order, not
// that of wanted; names that match nothing are dropped silently, and the break keeps a category
// asked for twice from being taken twice.
std::vector<std::string> chosenCategories(CollectionFile& file, const std::vector<std::string>& wanted)
{
    std::vector<std::string> all = file.categories();
    if (wanted.empty())
        return all;
    std::vector<std::string> chosen;
    for (const std::string& name : all)
        for (const std::string& w : wanted)
            if (SameText(name, w)) {
                chosen.push_back(name);
                break;
            }
    return chosen;
}

// The CRC and size lists may be shorter than the entry list. An index past the end gives text that
// neither parser accepts, so such an entry is treated like one with damaged values. The fallback
// is static because a reference to it is returned.
const std::string& at(const std::vector<std::string>& list, size_t i)
{
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// Takes exactly eight hex digits in either case, so that each fills four of the 32 bits and none
// is shifted out. "0000001F" gives 1 * 16 + 15 = 31, while seven digits or a "0x" prefix give
// nothing.
std::optional<std::uint32_t> ParseStoredCrc(const std::string& text)
{
    if (text.size() != 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = v << 4 | std::uint32_t(d);
    }
    return v;
}

// Takes decimal digits only, so a sign or a blank is refused. Eighteen digits reach at most
// 999999999999999999, which fits a signed 64-bit value, so the loop needs no overflow test.
std::optional<std::int64_t> ParseStoredSize(const std::string& text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

Outcome SearchIndex::build(const std::string& folder, bool recurse)
{
    bySize_.clear();
    byName_.clear();
    count_ = 0;
    return add(folder, recurse);
}

// Enters each regular file under its size and under its name. Paths are appended, so files of a
// folder added later stand behind earlier ones and lose to them among equal candidates. A folder
// that can't be read is an error, but a single file that can't be examined is just left out.
Outcome SearchIndex::add(const std::string& folder, bool recurse)
{
    const std::string named = "\"" + folder + "\": ";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        // Saved first, because building the message may change errno.
        const int err = errno;
        return Outcome::failed({}, folder, named + std::strerror(err), err);
    }
    if (!S_ISDIR(st.st_mode))
        return Outcome::failedWith(named + "not a folder", folder);
    std::vector<std::string> files;
    if (!FindFiles(folder, files, "*.*", recurse))
        return Outcome::failedWith(named + "the folder could not be listed", folder);
    // A folder holding one indexed already adds only its other files.
    std::unordered_set<std::string> known;
    for (const auto& [name, paths] : byName_)
        known.insert(paths.begin(), paths.end());
    for (std::string& path : files) {
        // A copy cut short before it was put in place is no picture to link to.
        if (known.count(path) || IsTemporaryFileName(collection::fileNameOf(path)))
            continue;
        struct stat fs {};
        if (::stat(path.c_str(), &fs) != 0 || !S_ISREG(fs.st_mode))
            continue;
        byName_[collection::fileNameOf(path)].push_back(path);
        // The path is moved here only after the name list has taken its copy; the other order
        // would put a moved-from string in byName_.
        bySize_[std::int64_t(fs.st_size)].push_back(std::move(path));
        ++count_;
    }
    return {};
}

// The reference points into the index, or to kNone when no file has that size, so callers can loop
// without a test. A later build or add may change the list behind it.
const std::vector<std::string>& SearchIndex::ofSize(std::int64_t size) const
{
    auto it = bySize_.find(size);
    return it == bySize_.end() ? kNone : it->second;
}

const std::vector<std::string>& SearchIndex::named(const std::string& name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() ? kNone : it->second;
}

// The tests run from cheap to costly, so the contents are read only when both stored values parse
// and the size matches. Missing also covers a file that is there but can't be opened or read; its
// reason is then filled, while a file that simply isn't there has none.
StoredCheck CheckAgainstStored(const std::string& path, const std::string& crcText, const std::string& sizeText)
{
    StoredCheck c;
    // One open per picture: its size from the open file, then its CRC when that matches.
    struct stat info {};
    Result<UniqueFd> opened = OpenRegularFileForReading(path, &info);
    if (!opened) {
        c.result = StoredCheck::Missing;
        if (!IsMissingFileError(opened.outcome().errorNumber()))
            c.reason = opened.outcome().text();  // there but unreadable: say why
        return c;
    }
    const UniqueFd file = std::move(opened.value());
    const auto storedSize = ParseStoredSize(sizeText);
    const auto storedCrc = ParseStoredCrc(crcText);
    std::uint32_t crc = 0;
    if (!storedSize || !storedCrc) {
        c.result = StoredCheck::Differs;
        c.reason = "the stored CRC or size is damaged";
    } else if (*storedSize != std::int64_t(info.st_size)) {
        c.result = StoredCheck::Differs;
        c.reason = "size differs";
    } else if (!Crc32OfOpenFile(file.get(), std::int64_t(info.st_size), crc)) {
        c.result = StoredCheck::Missing;
        c.reason = "\"" + path + "\": " + std::strerror(errno);
    } else if (crc != *storedCrc) {
        c.result = StoredCheck::Differs;
        c.reason = "CRC differs";
    } else {
        c.result = StoredCheck::Same;
    }
    return c;
}

// ---- Verify ----

VerifyReport VerifyCollection(CollectionFile& file, const std::vector<std::string>& categories,
                              const CheckCallbacks& callbacks)
{
    struct Item {
        size_t category;
        std::string entry, path, crc, size;
        VerifyStatus status = VerifyStatus::OK;
        std::string reason;
        bool done = false;
    };
    VerifyReport report;
    std::vector<Item> items;
    for (const std::string& name : chosenCategories(file, categories)) {
        const size_t c = report.categories.size();
        report.categories.push_back({name, 0, 0, 0});
        CategoryLists lists = file.readCategory(name);
        for (size_t i = 0; i < lists.entries.size(); ++i)
        {
            Item item;
            item.category = c;
            item.entry = lists.entries[i];
            item.path = collection::resolveEntry(file.path(), item.entry);
            item.crc = at(lists.crcs, i);
            item.size = at(lists.sizes, i);
            items.push_back(std::move(item));
        }
    }
    // Runs on several threads. The list is complete before the check starts and doesn't grow
    // during it, so the reference to an item stays valid.
    auto check = [&items](size_t n) {
        Item& item = items[n];
        item.done = true;
        if (collection::isWindowsAbsoluteEntry(item.entry)) {
            item.status = VerifyStatus::Missing;
            item.reason = kWrittenOnWindows;
            return;
        }
        const StoredCheck c = CheckAgainstStored(item.path, item.crc, item.size);
        item.status = c.result == StoredCheck::Same      ? VerifyStatus::OK
                      : c.result == StoredCheck::Missing ? VerifyStatus::Missing
                                                         : VerifyStatus::Changed;
        item.reason = c.reason;
    };
    ParallelFor(items.size(), check,
                [&](size_t done) {
                    if (callbacks.progress)
                        callbacks.progress(done, items.size());
                },
                callbacks.stop);
    // Items that a stop left unchecked are counted nowhere and only mark the report as stopped. A
    // stop that comes once every item has been taken up therefore leaves a complete report with
    // stopped unset.
    for (Item& item : items) {
        if (!item.done) {
            report.stopped = true;
            continue;
        }
        VerifyCategoryCount& count = report.categories[item.category];
        switch (item.status) {
        // An OK item continues with the next one, while the other two leave the switch and are
        // listed as problems below.
        case VerifyStatus::OK: ++count.ok; ++report.ok; continue;
        case VerifyStatus::Missing: ++count.missing; ++report.missing; break;
        case VerifyStatus::Changed: ++count.changed; ++report.changed; break;
        }
        report.problems.push_back({count.name, std::move(item.entry), std::move(item.path), item.status,
                                   std::move(item.reason)});
    }
    return report;
}

// ---- Scan ----

bool ScanReport::anyGathered() const
{
    // A target is set only for a picture that was gathered, and fail clears it again, so a dry run
    // gives false however many pictures it found.
    for (const ScanEntryResult& r : results)
        if (r.outcome == ScanOutcome::Found && !r.target.empty())
            return true;
    return false;
}

namespace {

// Holds the state of one scan. run moves the report out, so an object serves for a single run. The
// collection file and the callbacks are held by reference and must outlive it; the options are
// copied because the constructor rewrites their folders.
class Scanner {
public:
    Scanner(CollectionFile& file, const ScanOptions& options, const ScanCallbacks& callbacks)
        : file_(file), options_(options), callbacks_(callbacks)
    {
        // Found and gathered files are logged and linked by their full paths, whatever the
        // working folder was when the folders were given.
        for (std::string* dir : {&options_.searchDir, &options_.outputDir})
            if (!dir->empty())
                *dir = AbsolutePath(*dir);
    }

    ScanReport run()
    {
        // checkFolder leaves its message in report_, and the || stops at the first bad folder, so
        // a second message can't replace the first.
        if (!checkFolder(options_.searchDir, "search") || !checkFolder(options_.outputDir, "output"))
            return std::move(report_);
        note("Indexing " + options_.searchDir + (options_.recurse ? " and its subfolders" : ""));
        if (const Outcome indexed = index_.build(options_.searchDir, options_.recurse); !indexed) {
            report_.error = "Unable to search the search folder: " + indexed.text();
            return std::move(report_);
        }
        // What an earlier scan gathered is found there too, so that a scan cut short before
        // its entries were pointed at the gathered pictures can still find them.
        outputPrefix_ = IncludeTrailingDelimiter(options_.outputDir);
        // The trailing delimiters keep "/pics2/" from passing as a part of "/pics/". With "/pics/"
        // searched and "/pics/out/" as output, a recursive scan has the output indexed already,
        // while a flat one must add it below.
        const std::string searchPrefix = IncludeTrailingDelimiter(options_.searchDir);
        const bool outputSearched =
            options_.recurse ? startsWith(outputPrefix_, searchPrefix) : outputPrefix_ == searchPrefix;
        // The output folder is indexed with its subfolders whatever recurse says, since
        // perCategory puts gathered pictures one level down.
        if (const Outcome indexed = outputSearched ? Outcome() : index_.add(options_.outputDir, true); !indexed) {
            report_.error = "Unable to search the output folder: " + indexed.text();
            return std::move(report_);
        }
        note(CountOf(index_.fileCount(), "file", "files") + " in the search folder");
        const std::vector<std::string> names = chosenCategories(file_, options_.categories);
        // The loop isn't left on a stop: scanCategory still reads each later category and counts
        // its entries as skipped, so the summary covers all chosen categories.
        for (size_t c = 0; c < names.size(); ++c) {
            if (callbacks_.category)
                callbacks_.category(c, names.size(), names[c]);
            scanCategory(names[c]);
        }
        // An index equal to the count, with no name, tells the listener that the last category is
        // done.
        if (callbacks_.category)
            callbacks_.category(names.size(), names.size(), std::string());
        return std::move(report_);
    }

private:
    bool stopped() const { return callbacks_.stop && callbacks_.stop->load(); }

    void note(const std::string& line)
    {
        if (callbacks_.note)
            callbacks_.note(line);
    }

    bool checkFolder(const std::string& path, const char* what)
    {
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            report_.error = std::string("Unable to continue...The ") + what + " directory \"" + path +
                            "\" doesn't exist!";
            return false;
        }
        return true;
    }

    // Either value is absent when its text didn't parse. Matching by content needs both; otherwise
    // match falls back to the file name, together with the size if that is known.
    struct Wanted {
        std::optional<std::uint32_t> crc;
        std::optional<std::int64_t> size;
        bool byContent() const { return crc && size; }
    };

    // Each candidate's CRC is computed at most once over the whole scan, and only when an
    // entry asks for it: a picture that kept its name is proven by one CRC instead of
    // the CRCs of every file of its size.
    struct CrcSlot {
        std::once_flag once;
        std::optional<std::uint32_t> crc;  // none: unreadable, which matches nothing
    };

    // Slots for the candidates of these entries, made before the parallel matching.
    void prepareSlots(const std::vector<Wanted>& wanted)
    {
        // The workers only look up slotOf_ and slots_ and never add to them, so the containers
        // need no lock. This must cover the same candidates match walks through, because crcOf
        // uses at, which throws for a path without a slot. A path seen before keeps its slot.
        for (const Wanted& w : wanted)
            if (w.byContent())
                for (const std::string& path : index_.ofSize(*w.size))
                    if (slotOf_.try_emplace(path, slots_.size()).second)
                        slots_.emplace_back();
    }

    std::optional<std::uint32_t> crcOf(const std::string& path)
    {
        CrcSlot& slot = slots_[slotOf_.at(path)];
        // A second thread asking for the same file waits here for the first one's result. A failed
        // read uses up the flag too, so an unreadable file isn't tried again during this scan.
        std::call_once(slot.once, [&] {
            struct stat info {};
            const Result<UniqueFd> file = OpenRegularFileForReading(path, &info);
            std::uint32_t crc = 0;
            if (file && Crc32OfOpenFile(file.value().get(), std::int64_t(info.st_size), crc))
                slot.crc = crc;
        });
        return slot.crc;
    }

    // A candidate of the entry's name wins over one of another name; among equals the
    // first in the search folder's order. Called on several threads at once.
    std::string match(const std::string& entry, const Wanted& w)
    {
        const std::string name = collection::entryFileName(entry);
        if (w.byContent()) {
            const std::vector<std::string>& candidates = index_.ofSize(*w.size);
            // The name is tested before the CRC, so files of other names aren't read in this pass.
            // With ten files of 5000 bytes, of which only one has the entry's name and it has the
            // right CRC, one file is read. The second pass runs only when this one finds nothing
            // and useFileName is off.
            for (const std::string& path : candidates)
                if (SamePath(collection::fileNameOf(path), name) && crcOf(path) == w.crc)
                    return path;
            if (options_.useFileName)
                return {};
            for (const std::string& path : candidates)
                if (!SamePath(collection::fileNameOf(path), name) && crcOf(path) == w.crc)
                    return path;
            return {};
        }
        // Here the CRC or the size is unusable, so the name has to match. A known size must match
        // as well; without one, the first file of that name is taken.
        for (const std::string& path : index_.named(name)) {
            struct stat st {};
            if (!w.size || (::stat(path.c_str(), &st) == 0 && std::int64_t(st.st_size) == *w.size))
                return path;
        }
        return {};
    }

    // The file at the entry's own place is the one stored: nothing to search for.
    bool inPlace(const std::string& entry, const std::string& crc, const std::string& size, const Wanted& w) const
    {
        if (collection::isWindowsAbsoluteEntry(entry))
            return false;
        const std::string path = collection::resolveEntry(file_.path(), entry);
        // With onlyMissing, whatever exists at the entry's place is accepted without a look at its
        // contents, so a changed picture isn't searched for.
        if (options_.onlyMissing) {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0;
        }
        if (w.byContent())
            return CheckAgainstStored(path, crc, size).result == StoredCheck::Same;
        // Without a usable CRC, a regular file of the stored size is enough. Without a usable size
        // the entry is never taken as in place and goes on to match.
        struct stat st {};
        return w.size && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::int64_t(st.st_size) == *w.size;
    }

    Result<std::string> outputFolder(const std::string& category)
    {
        std::string dir = IncludeTrailingDelimiter(options_.outputDir);
        if (!options_.perCategory)
            return dir;
        // gather is the only caller, so the category folder is made on first need and a category
        // without finds, or a dry run, leaves no empty folder. One that exists already is used as
        // it is.
        dir += MakeValidFileName(category);
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
            const int err = errno;
            return Outcome::failed({}, dir, "\"" + dir + "\": " + std::strerror(err), err);
        }
        return IncludeTrailingDelimiter(dir);
    }

    // Entries are matched and gathered in order; copies wait in a batch that is made
    // durable at once, and the results are reported when their batch is in place.
    void scanCategory(const std::string& category)
    {
        const CategoryLists lists = file_.readCategory(category);
        std::vector<Wanted> wanted;
        for (size_t i = 0; i < lists.entries.size(); ++i)
            wanted.push_back({ParseStoredCrc(at(lists.crcs, i)), ParseStoredSize(at(lists.sizes, i))});
        prepareSlots(wanted);
        std::vector<std::string> found(lists.entries.size());
        // Chars rather than bools, because vector<bool> packs neighbouring elements into shared
        // storage, which several threads can't write at once. Both vectors get their full size
        // first, so each worker touches just its own index.
        std::vector<char> here(lists.entries.size(), 0);
        ParallelFor(
            lists.entries.size(),
            [&](size_t i) {
                if (inPlace(lists.entries[i], at(lists.crcs, i), at(lists.sizes, i), wanted[i]))
                    here[i] = 1;
                else
                    found[i] = match(lists.entries[i], wanted[i]);
            },
            {}, callbacks_.stop);
        CopyBatch batch;
        for (size_t i = 0; i < lists.entries.size(); ++i) {
            // Tested before the entry is classified: a stopped ParallelFor can leave found[i]
            // empty for entries it never reached, and those would otherwise be counted as missing.
            // Copies already waiting are still put in place and reported.
            if (stopped()) {
                flush(batch, lists.entries.size());
                report_.stopped = true;
                report_.summary.skipped += lists.entries.size() - i;
                return;
            }
            ScanEntryResult r;
            r.category = category;
            r.entry = lists.entries[i];
            r.entryIndex = i;
            r.byNameAndSize = !wanted[i].byContent();
            r.foundAt = std::move(found[i]);
            if (here[i]) {
                r.outcome = ScanOutcome::InPlace;
                ++report_.summary.inPlace;
            } else if (r.foundAt.empty()) {
                r.outcome = ScanOutcome::Missing;
                ++report_.summary.missing;
            } else {
                r.outcome = ScanOutcome::Found;
                ++report_.summary.found;
                if (!options_.dryRun)
                    gather(r, batch);
            }
            pending_.push_back(std::move(r));
            // With no copy waiting, a result is reported right away. Once a copy waits, later
            // results wait behind it to keep the order: if entry 0 is to be copied and entry 1 is
            // missing, entry 1 is reported only after the copy of entry 0.
            if (batch.empty() || batch.full())
                flush(batch, lists.entries.size());
        }
        flush(batch, lists.entries.size());
        if (callbacks_.entry)
            callbacks_.entry(lists.entries.size(), lists.entries.size());
    }

    // Puts the batch's copies in place and reports the pending results in order.
    void flush(CopyBatch& batch, size_t entries)
    {
        std::unordered_map<std::string, CopyResult> committed;
        for (CopyBatch::Committed& o : batch.commit())
            committed.emplace(o.target, std::move(o.result));
        // Only results marked Copied are looked up among the committed copies. The others were
        // settled and counted before and just pass through to the callbacks.
        for (ScanEntryResult& r : pending_) {
            auto it = r.outcome == ScanOutcome::Found && r.gathered == GatherOutcome::Copied
                          ? committed.find(r.target)
                          : committed.end();
            if (it != committed.end() && it->second.status() != CopyStatus::Done) {
                // GatherFile gets no batch this time, so its result is final and report can count
                // it at once.
                if (it->second.status() == CopyStatus::TargetExists) {
                    // The name was taken since: gather this one on its own, under another.
                    report(r, GatherFile(sourceOf(r), SplitPath(r.target).folder, false));
                } else {
                    fail(r, it->second.message());
                }
            } else if (r.outcome == ScanOutcome::Found && !r.target.empty() && r.gathered == GatherOutcome::Copied) {
                ++report_.summary.copied;
            }
            if (callbacks_.entry)
                callbacks_.entry(r.entryIndex, entries);
            if (callbacks_.result)
                callbacks_.result(r);
            report_.results.push_back(std::move(r));
        }
        pending_.clear();
    }

    void gather(ScanEntryResult& r, CopyBatch& batch)
    {
        // On return the entry is either settled through report or fail, or marked Copied with a
        // target, which means its copy still waits in the batch and flush will settle it.
        const Result<std::string> made = outputFolder(r.category);
        if (!made) {
            fail(r, made.outcome().text());
            return;
        }
        const std::string& folder = made.value();
        // Already gathered into this entry's folder: linked where it is.
        const bool inOutput = startsWith(r.foundAt, outputPrefix_);
        if (inOutput && SplitPath(r.foundAt).folder == folder) {
            report(r, {GatherOutcome::AlreadyThere, r.foundAt, {}});
            return;
        }
        // A picture moved for an earlier entry is copied from where it went, so that
        // both entries keep a file; one in the output folder may be another entry's.
        const bool move = options_.move && !movedTo_.count(r.foundAt) && !inOutput;
        BeforeMove noteMove;
        if (callbacks_.beforeMove)
            noteMove = [&](const std::string& target) { return callbacks_.beforeMove(r, target); };
        const GatherResult g = GatherFile(sourceOf(r), folder, move, &batch, noteMove);
        if (g.outcome == GatherOutcome::Copied) {
            r.gathered = g.outcome;  // counted when the batch is in place
            r.target = g.target;
            return;
        }
        report(r, g);
    }

    std::string sourceOf(const ScanEntryResult& r) const
    {
        // The index isn't updated after a move, so foundAt may name a path that is gone. This
        // turns it into the place the picture went to.
        auto moved = movedTo_.find(r.foundAt);
        return moved == movedTo_.end() ? r.foundAt : moved->second;
    }

    void report(ScanEntryResult& r, const GatherResult& g)
    {
        // Meant for results that are final, not for copies still in a batch, as it counts them at
        // once. On failure, fail then clears the target set here.
        r.gathered = g.outcome;
        r.target = g.target;
        r.error = g.error;
        switch (g.outcome) {
        case GatherOutcome::Copied: ++report_.summary.copied; break;
        case GatherOutcome::Moved:
            ++report_.summary.moved;
            movedTo_[r.foundAt] = g.target;
            break;
        case GatherOutcome::AlreadyThere: ++report_.summary.alreadyThere; break;
        case GatherOutcome::Failed: fail(r, g.error); return;
        }
    }

    void fail(ScanEntryResult& r, const std::string& error)
    {
        // The entry must have been counted as found before, since that count is taken back: found
        // 5 and failed 0 become found 4 and failed 1. Clearing the target keeps anyGathered from
        // counting it.
        r.outcome = ScanOutcome::Failed;
        r.target.clear();
        r.error = error;
        --report_.summary.found;
        ++report_.summary.failed;
    }

    CollectionFile& file_;
    ScanOptions options_;
    const ScanCallbacks& callbacks_;
    SearchIndex index_;
    std::unordered_map<std::string, size_t> slotOf_;
    std::deque<CrcSlot> slots_;  // a deque: slots never move once made
    // Maps the path a picture was found at to the path it was moved to; filled by report alone.
    std::unordered_map<std::string, std::string> movedTo_;
    std::string outputPrefix_;
    std::vector<ScanEntryResult> pending_;  // matched, waiting for their batch
    ScanReport report_;
};

} // namespace

ScanReport ScanCollection(CollectionFile& file, const ScanOptions& options, const ScanCallbacks& callbacks)
{
    return Scanner(file, options, callbacks).run();
}

std::string ScanLogLine(const ScanEntryResult& r)
{
    const std::string how = r.byNameAndSize ? " (matched by name and size: the stored CRC or size is damaged)" : "";
    switch (r.outcome) {
    case ScanOutcome::InPlace: return "In place: " + r.entry;
    case ScanOutcome::Missing:
        return "Not found: " + r.entry + (r.byNameAndSize ? " (the stored CRC or size is damaged)" : "");
    case ScanOutcome::Failed:
        return "Found " + r.entry + " at " + r.foundAt + how + ", but it could not be gathered: " + r.error;
    case ScanOutcome::Found: break;
    }
    std::string line = "Found " + r.entry + " at " + r.foundAt + how;
    // No target means that nothing was gathered, as after a dry run, so the line ends with the
    // place of the find.
    if (r.target.empty())
        return line;
    switch (r.gathered) {
    case GatherOutcome::Copied: line += ", copied to " + r.target; break;
    case GatherOutcome::Moved: line += ", moved to " + r.target; break;
    case GatherOutcome::AlreadyThere: line += ", already in " + r.target; break;
    case GatherOutcome::Failed: break;
    }
    // A gathered picture can carry a message too, since report copies the error text whatever the
    // outcome; it is then added in brackets.
    if (!r.error.empty())
        line += " (" + r.error + ")";
    return line;
}

std::string ScanSummaryLine(const ScanSummary& s, bool stopped)
{
    // The numbers overlap: found includes copied, moved and already there, so found 7 may go with
    // copied 4, moved 2 and already there 1. Each entry counts once among found, in place,
    // missing, skipped and failed.
    return std::string(stopped ? "Scan stopped: " : "Scan finished: ") + "found " + std::to_string(s.found) +
           ", in place " + std::to_string(s.inPlace) + ", copied " + std::to_string(s.copied) + ", moved " + std::to_string(s.moved) + ", already there " +
           std::to_string(s.alreadyThere) + ", missing " + std::to_string(s.missing) + ", skipped " +
           std::to_string(s.skipped) + ", failed " + std::to_string(s.failed);
}

} // namespace kalmora
