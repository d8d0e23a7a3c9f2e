#pragma once
// The search of the search tab: pictures below a folder by file name.

#include "foundation/FileUtils.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

// Index in the search-type box.
enum class SearchType { Exact = 0, Containing = 1 };

// Does the file name (with extension) match the term, without regard to case?
bool SearchNameMatches(std::string_view fileName, std::string_view term, SearchType type);

// The supported pictures in folder (and below it with recurse) whose names match, in
// the order of one walk; none for a missing folder or an empty term. A stopped walk gives
// what it had found.
std::vector<std::string> SearchPictures(const std::string& folder, const std::string& term, SearchType type,
                                        bool recurse, const WalkWatch& watch = {});

// Appends the term to the history unless an entry equals it without regard to case.
bool AddToSearchHistory(std::vector<std::string>& history, const std::string& term);

} // namespace kalmora
