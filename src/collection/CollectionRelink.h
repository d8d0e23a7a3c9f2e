#pragma once
// Rewriting entries of a collection to point at pictures in new places: after a scan
// gathered them, after a folder moved, after a scan that was cut short.

#include "collection/CollectionCheck.h"

#include <string>
#include <vector>

namespace kalmora {

struct EntryRewrite {
    std::string category;
    size_t index = 0;       // 0-based in the category's lists
    std::string entry;      // as it was when planned
    std::string newEntry;
};

// Writes the rewrites in one write of the file (when any applies), each only while the
// entry at its index is still the one planned. Returns the number of entries changed.
// Throws IniFileError when the file cannot be written.
size_t ApplyEntryRewrites(CollectionFile& file, const std::vector<EntryRewrite>& rewrites);

// Points the entries of the found results at their gathered files, keeping each entry's
// full or relative form and its CRC and size; one write of the file. A new entry is
// written only when it resolves, from the collection's folder, to the gathered file.
// Returns the number of entries changed. Throws IniFileError when the file cannot be written.
size_t RelinkCollection(CollectionFile& file, const std::vector<ScanEntryResult>& results);
// "1 entry now points to the gathered files", "2 entries now point ...".
std::string RelinkedLine(size_t changed);

} // namespace kalmora
