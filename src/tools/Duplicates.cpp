/*
 * Finds rows whose files agree in size, CRC and picture dimensions. The tests run from cheap to
 * costly, and each later one sees only files that still share a group with another, so a file of
 * unique size is never opened here. Hashing and measuring run on a thread pool, while the grouping
 * between them is done on the calling thread. The stages pass pointers to one array of candidates,
 * and results are translated back to row numbers at the end.
 */
#include "tools/Duplicates.h"

#include "foundation/FileDescriptor.h"
#include "foundation/FileUtils.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <cstdio>
#include <unordered_map>

#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

// One distinct path and what the stages have learnt of it. During a parallel stage each worker
// writes only to the candidate it was given, so the fields need no lock.
struct Candidate {
    int file = -1;          // index into the distinct paths
    std::int64_t size = -1;
    std::string crc;        // empty: not computed, or the file went missing
    QSize picture;          // invalid: not measured or unreadable
    std::string error;      // why it could not be read
};

// FileCRC's value, read through the per-thread buffer of the shared reader; empty for a
// file gone meanwhile (it is simply not a duplicate of anything).
Result<std::string> crcOf(const std::string& path)
{
    struct stat info {};
    Result<UniqueFd> opened = OpenRegularFileForReading(path, &info);
    if (!opened) {
        const int err = opened.outcome().errorNumber();
        // A missing file is a success with an empty text, which keeps it out of the unreadable
        // list; other failures to open carry their error number.
        if (IsMissingFileError(err))
            return std::string();
        return Outcome::failedErrno("Cannot read", path, err);
    }
    const UniqueFd file = std::move(opened.value());
    uint32_t crc = 0;
    if (!Crc32OfOpenFile(file.get(), std::int64_t(info.st_size), crc))
        return Outcome::failedErrno("Cannot read", path, errno);
    // Eight digits and the closing zero. Padding keeps the length fixed, 0x1A2B becoming
    // "00001A2B", so a computed CRC is never empty and the empty text can mean "none".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", unsigned(crc));
    return std::string(hex);
}

// Returns only when each item has been handled, so the callers' lambdas may capture locals by
// reference. The function runs on several threads at once, and so do the progress calls made in
// it.
template <typename Function>
void forEachParallel(std::vector<Candidate*>& items, QThreadPool* pool, Function function)
{
    if (items.empty())
        return;
    QThreadPool* threads = pool ? pool : QThreadPool::globalInstance();
    QtConcurrent::blockingMap(threads, items.begin(), items.end(), function);
}

// Members of each group of two or more, by the key; groups kept in first-seen order
// so the outcome never depends on hashing.
template <typename Key, typename Hash = std::hash<Key>, typename KeyOf>
std::vector<std::vector<Candidate*>> groupsOf(const std::vector<Candidate*>& items, KeyOf keyOf)
{
    std::unordered_map<Key, size_t, Hash> slot;
    std::vector<std::vector<Candidate*>> groups;
    for (Candidate* item : items) {
        // groups.size() is the index the new group will get, and is used only if the key is new.
        // Sizes 10, 20, 10 give groups {0, 2} and {1}; the second is then dropped for having one
        // member.
        const auto [it, added] = slot.try_emplace(keyOf(*item), groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(item);
    }
    std::erase_if(groups, [](const auto& group) { return group.size() < 2; });
    return groups;
}

std::vector<Candidate*> flatten(const std::vector<std::vector<Candidate*>>& groups)
{
    std::vector<Candidate*> all;
    for (const auto& group : groups)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

// The standard library has no hash for a pair. Keys that collide are still told apart by comparing
// the pairs, so a weak mix costs time, not correctness.
struct SizeCrcHash {
    size_t operator()(const std::pair<std::int64_t, std::string>& key) const
    {
        return std::hash<std::string>()(key.second) ^ std::hash<std::int64_t>()(key.first);
    }
};

} // namespace

DuplicateSearchResult FindDuplicates(const std::vector<std::string>& rows, FileOpsProgress* progress,
                                     const PictureSizeFunction& pictureSize, QThreadPool* pool)
{
    DuplicateSearchResult result;
    result.selected.assign(rows.size(), false);

    // Distinct path texts, each with its rows.
    std::vector<std::string> paths;
    std::vector<std::vector<int>> rowsOf;
    {
        // The same path in two rows is one file, not a pair of duplicates. Rows a, b, a give paths
        // {a, b} and rowsOf {{0, 2}, {1}}; if a and b match, all three rows are selected.
        std::unordered_map<std::string, int> index;
        for (size_t row = 0; row < rows.size(); ++row) {
            const auto [it, added] = index.try_emplace(rows[row], int(paths.size()));
            if (added) {
                paths.push_back(rows[row]);
                rowsOf.emplace_back();
            }
            rowsOf[size_t(it->second)].push_back(int(row));
        }
    }

    // Sized once and never resized, because the later stages hold pointers to its elements.
    std::vector<Candidate> files(paths.size());
    std::vector<Candidate*> existing;
    for (size_t i = 0; i < paths.size(); ++i) {
        Candidate& file = files[i];
        file.file = int(i);
        struct stat info {};
        if (::stat(paths[i].c_str(), &info) != 0) {
            // A path that no longer exists is passed over silently; other stat failures are kept
            // for the unreadable list.
            if (errno != ENOENT && errno != ENOTDIR)
                file.error = std::strerror(errno);
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            file.error = std::strerror(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
            continue;
        }
        file.size = info.st_size;
        existing.push_back(&file);
    }

    auto sameSize = groupsOf<std::int64_t>(existing, [](const Candidate& c) { return c.size; });
    std::vector<Candidate*> toHash = flatten(sameSize);
    if (progress)
        progress->begin(int(toHash.size()));

    forEachParallel(toHash, pool, [&](Candidate* file) {
        // After a cancel the remaining items return at once with an empty crc, and the search goes
        // on with what was finished.
        if (progress && progress->cancelled())
            return;
        const std::string& path = paths[size_t(file->file)];
        if (Result<std::string> read = crcOf(path))
            file->crc = std::move(read.value());
        else
            file->error = read.outcome().message();
        if (progress)
            progress->step(path);
    });
    // Drops files that went missing, failed to read or were skipped by a cancel; their shared
    // empty text would otherwise group them as equals.
    std::erase_if(toHash, [](const Candidate* c) { return c->crc.empty(); });

    // The size belongs in the key because flatten has mixed the size groups; equal CRCs at
    // different sizes must not meet.
    auto sameCrc = groupsOf<std::pair<std::int64_t, std::string>, SizeCrcHash>(
        toHash, [](const Candidate& c) { return std::pair(c.size, c.crc); });
    std::vector<Candidate*> toMeasure = flatten(sameCrc);
    if (progress)
        progress->begin(int(toMeasure.size()));
    forEachParallel(toMeasure, pool, [&](Candidate* file) {
        if (progress && progress->cancelled())
            return;
        const Result<QSize> size = pictureSize(paths[size_t(file->file)]);
        if (size.ok())
            file->picture = size.value();
        else
            file->error = size.outcome().message().empty() ? std::string("Unknown picture format")
                                                           : size.outcome().message();
        if (progress)
            progress->step(paths[size_t(file->file)]);
    });

    for (const auto& group : sameCrc) {
        std::map<std::pair<int, int>, std::vector<const Candidate*>> byPicture;
        for (const Candidate* file : group)
            if (file->picture.isValid())
                byPicture[{file->picture.width(), file->picture.height()}].push_back(file);
        for (const auto& [picture, twins] : byPicture) {
            if (twins.size() < 2)
                continue;
            std::vector<int>& rowsOfGroup = result.groups.emplace_back();
            for (const Candidate* file : twins)
                for (int row : rowsOf[size_t(file->file)]) {
                    result.selected[size_t(row)] = true;
                    rowsOfGroup.push_back(row);
                }
            // Rows are sorted within each group and then the groups by their first row, so the
            // order does not follow the dimensions used as map keys.
            std::sort(rowsOfGroup.begin(), rowsOfGroup.end());
        }
    }
    std::sort(result.groups.begin(), result.groups.end());

    // Walking the paths in order lists the errors by first appearance, whichever thread finished
    // first.
    for (size_t i = 0; i < paths.size(); ++i)
        if (!files[i].error.empty())
            result.unreadable.emplace_back(paths[i], files[i].error);
    result.selectedCount = int(std::count(result.selected.begin(), result.selected.end(), true));
    return result;
}

} // namespace kalmora
