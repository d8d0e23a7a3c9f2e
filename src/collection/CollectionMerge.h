#pragma once
// Joining what two processes changed in one collection since both read it, from the
// sections as read (base), as this process holds them (mine) and as the file holds them
// now (theirs). No widgets, no files.

#include "foundation/BigIniFile.h"

#include <string>
#include <vector>

namespace kalmora {

struct CollectionMerge {
    IniSections sections;                // the joined collection, when there is no conflict
    std::vector<std::string> conflicts;  // sections both changed in ways that do not join
};

// A section only one side changed takes that side's lines. Where both changed it:
// - a category's three lists (Cat_, CRC_, Check_) join entry by entry: an entry either
//   side added is kept (theirs in their order, then mine), one either side removed goes,
//   facts one side renewed are taken;
// - the category list joins name by name in the same way;
// - any other section joins key by key, the modification stamp being mine.
// A key both changed differently, or a section one side removed and the other changed,
// is a conflict.
CollectionMerge MergeCollectionChanges(const IniSections& base, const IniSections& mine, const IniSections& theirs);

} // namespace kalmora
