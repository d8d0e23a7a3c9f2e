#pragma once
// Adds the pictures a set lists to one category of an open collection, with one write of
// the collection per set. No widgets: the command shows status and sums up.

#include "collection/CollectionFile.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kalmora {

struct SetImportCounts {
    size_t added = 0;
    size_t missing = 0;    // no such picture (or not a regular file)
    size_t present = 0;    // the category already held it
    std::vector<std::string> tooLong;     // entry would not fit on a collection line
    std::vector<std::string> unreadable;  // "path (reason)"

    SetImportCounts& operator+=(const SetImportCounts& other);
};

// Takes one picture that is there into the appender, as importSet does: facts is asked
// only for a picture the category does not hold yet, and throws std::system_error for one
// that cannot be read.
void TakeSetPicture(CategoryAppender& appender, const std::string& path,
                    const std::function<CollectionEnvironment::FileFacts()>& facts, SetImportCounts& counts);

class SetImporter {
public:
    // Called before each entry with its index and the index of the last entry; false
    // stops the set (the pictures taken so far are still written).
    using EntryHook = std::function<bool(size_t index, size_t last)>;

    SetImporter(CollectionFile& file, bool relative) : file_(file), relative_(relative) {}

    // Adds paths to category as adding them one by one would, writing the file once.
    // Throws IniFileError when the collection cannot be written.
    SetImportCounts importSet(const std::string& category, const std::vector<std::string>& paths,
                              const EntryHook& beforeEntry = {});

private:
    CollectionFile& file_;
    bool relative_;
};

} // namespace kalmora
