#pragma once
// One row of a working list of pictures: what the list view shows of a file.

#include <string>

namespace kalmora {

struct FileRow {
    std::string fileName;  // name with extension, no folder
    std::string folder;    // ends with the separator
    std::string type;      // FileTypeDescription of the extension
    std::string tags;      // tag names joined by ","
    int icon = 0;          // source of the list (0 browser/drop/category, 2 dir list, 4 set, 5 search, 6 text list, 7 tag)
    std::string fullPath() const { return folder + fileName; }
};

} // namespace kalmora
