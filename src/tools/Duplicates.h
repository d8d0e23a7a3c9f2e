#pragma once
// Finding the rows of a list whose files are identical pictures: same size, same
// FileCRC, same width and height, under a different path text. Sizes come first,
// CRCs only inside groups of equal size (on the thread pool) and picture headers only
// inside groups of equal CRC, so the cost grows with the list, not its square.

#include "tools/FileOpsProgress.h"

#include <string>
#include <utility>
#include <vector>

class QThreadPool;

namespace kalmora {

struct DuplicateSearchResult {
    std::vector<bool> selected;  // per row of the input
    int selectedCount = 0;
    // Each set of identical pictures: its rows in list order; the sets in the order of
    // their first row.
    std::vector<std::vector<int>> groups;
    // Files that exist but could not be read or measured: path and reason, in row order.
    std::vector<std::pair<std::string, std::string>> unreadable;
};

// rows: full paths in list order; the same path text twice is never its own duplicate.
// progress (optional) counts the files whose CRC or header is read.
DuplicateSearchResult FindDuplicates(const std::vector<std::string>& rows, FileOpsProgress* progress = nullptr,
                                     const PictureSizeFunction& pictureSize = ReadPictureSizeOf,
                                     QThreadPool* pool = nullptr);

} // namespace kalmora
