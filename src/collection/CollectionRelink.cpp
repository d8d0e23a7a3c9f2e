/*
 * Points collection entries at new file locations. Scan results become planned rewrites, each
 * holding the old entry and its index; these are checked against the lists as the collection holds
 * them now, and the file is then stamped and updated once for all categories.
 */
#include "collection/CollectionRelink.h"

#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"

#include <map>

namespace kalmora {

size_t ApplyEntryRewrites(CollectionFile& file, const std::vector<EntryRewrite>& rewrites)
{
    // Grouping lets each category's lists be read and written once. The pointers refer to the
    // caller's vector.
    std::map<std::string, std::vector<const EntryRewrite*>> byCategory;
    for (const EntryRewrite& r : rewrites)
        byCategory[r.category].push_back(&r);
    size_t changed = 0;
    for (const auto& [category, planned] : byCategory) {
        CategoryLists lists = file.readCategory(category);
        bool touched = false;
        for (const EntryRewrite* r : planned) {
            // The index is trusted only while the entry there is still the one planned.
            if (r->index >= lists.entries.size() || lists.entries[r->index] != r->entry)
                continue;
            // Only the entry text changes; the CRC and size at the same index are written back as
            // read.
            lists.entries[r->index] = r->newEntry;
            touched = true;
            ++changed;
        }
        if (touched)
            file.writeCategory(category, lists, "Check_");
    }
    if (changed) {
        // Stamping comes before update() so that the stamp goes out in the same write. With
        // nothing changed, the file is not touched.
        file.stampModified();
        file.update();
    }
    return changed;
}

size_t RelinkCollection(CollectionFile& file, const std::vector<ScanEntryResult>& results)
{
    const std::string collectionPath = AbsolutePath(file.path());
    std::vector<EntryRewrite> rewrites;
    for (const ScanEntryResult& r : results) {
        if (r.outcome != ScanOutcome::Found || r.target.empty())
            continue;
        const std::string target = AbsolutePath(r.target);
        // An entry keeps its form: a full path, Unix or Windows, becomes a full path, and a
        // relative one stays relative to the collection.
        const bool full = collection::isAbsoluteEntry(r.entry) || collection::isWindowsAbsoluteEntry(r.entry);
        std::string relinked = full ? target : collection::relativeEntry(collectionPath, target);
        // entryIndex counts from 0 while entryFits expects the number from 1, hence the + 1; index
        // 9 is tested as entry 10, whose longer number takes room on the line.
        if (relinked == r.entry || !collection::entryFits(r.entryIndex + 1, relinked))
            continue;
        // Written only where it leads to the gathered file, seen from the collection's folder.
        if (AbsolutePath(collection::resolveEntry(collectionPath, relinked)) != target || !FileExists(target))
            continue;
        rewrites.push_back({r.category, r.entryIndex, r.entry, std::move(relinked)});
    }
    return ApplyEntryRewrites(file, rewrites);
}

std::string RelinkedLine(size_t changed)
{
    return CountOf(changed, "entry", "entries") + (changed == 1 ? " now points" : " now point") +
           " to the gathered files";
}

} // namespace kalmora
