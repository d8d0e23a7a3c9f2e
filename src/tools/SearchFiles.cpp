/*
 * Finds pictures by file name and extends the list of past search terms. SearchPictures lets
 * FindFiles collect the candidates, cuts each path down to its file name and keeps those that pass
 * the comparison SearchNameMatches uses too, so both judge a name alike.
 */
#include "tools/SearchFiles.h"

#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"
#include "pictures/FileTypes.h"

namespace kalmora {

namespace {

bool matchesFolded(std::string_view fileName, const std::string& foldedTerm, SearchType type)
{
    const std::string name = FoldCase(fileName);
    return type == SearchType::Exact ? name == foldedTerm : name.find(foldedTerm) != std::string::npos;
}

} // namespace

bool SearchNameMatches(std::string_view fileName, std::string_view term, SearchType type)
{
    return matchesFolded(fileName, FoldCase(term), type);
}

std::vector<std::string> SearchPictures(const std::string& folder, const std::string& term, SearchType type,
                                        bool recurse, const WalkWatch& watch)
{
    std::vector<std::string> result;
    if (folder.empty() || term.empty())
        return result;
    std::vector<std::string> found;
    FindFiles(IncludeTrailingDelimiter(folder), found, PictureFilter, recurse, watch);
    // Folded once for the whole search; matchesFolded expects its term in this form.
    const std::string foldedTerm = FoldCase(term);
    for (std::string& path : found) {
        const size_t slash = path.rfind('/');
        // In "/p/cat.jpg" the last slash is at 2, so the name starts at 3 and folder names cannot
        // match. The view points into path, so it must not be used after the move below.
        const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
        if (matchesFolded(name, foldedTerm, type))
            result.push_back(std::move(path));
    }
    return result;
}

bool AddToSearchHistory(std::vector<std::string>& history, const std::string& term)
{
    if (term.empty())
        return false;
    for (const std::string& entry : history)
        if (SameText(entry, term))
            return false;
    history.push_back(term);
    return true;
}

} // namespace kalmora
