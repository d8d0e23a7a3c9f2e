#pragma once
// The folder list of the directory-list tab and the list it makes.

#include "foundation/FileUtils.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

// Appends the folder, with the separator added, unless it is empty or a line already
// names it (blanks around a line and a missing separator ignored). True when appended.
bool AddFolderLine(std::vector<std::string>& lines, const std::string& folder);

// The pictures of the listed folders (not their subfolders), each path once, in the
// order found. onFolder(i, folder) runs after line i (trimmed) is done. A stopped walk gives
// the pictures of the folders it had read.
std::vector<std::string> MakeList(const std::vector<std::string>& lines,
                                  const std::function<void(int, const std::string&)>& onFolder = {},
                                  const WalkWatch& watch = {});

} // namespace kalmora
