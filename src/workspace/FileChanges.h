#pragma once
// What a command did to the user's files, told to the window after the fact.

#include <string>
#include <utility>
#include <vector>

namespace kalmora {

struct FileChanges {
    std::vector<std::pair<std::string, std::string>> moved;  // old path, new path, in the order done
    std::vector<std::string> removed;

    bool empty() const { return moved.empty() && removed.empty(); }
};

} // namespace kalmora
