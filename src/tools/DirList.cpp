#include "tools/DirList.h"

#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "pictures/FileTypes.h"
#include "tags/TagRegistry.h"

#include <algorithm>
#include <unordered_set>

namespace kalmora {

bool AddFolderLine(std::vector<std::string>& lines, const std::string& folder)
{
    const std::string_view trimmed = TrimPath(folder);
    if (trimmed.empty())
        return false;
    const std::string wanted = IncludeTrailingDelimiter(std::string(trimmed));
    for (const std::string& line : lines) {
        const std::string_view have = TrimPath(line);
        if (!have.empty() && SamePath(IncludeTrailingDelimiter(std::string(have)), wanted))
            return false;
    }
    lines.push_back(wanted);
    return true;
}

std::vector<std::string> MakeList(const std::vector<std::string>& lines,
                                  const std::function<void(int, const std::string&)>& onFolder,
                                  const WalkWatch& watch)
{
    // A folder's pictures share its path, and two folders' never do: a folder named again
    // (another spelling of it included) adds nothing, which spares a set of every path
    // (a set that outgrows the caches made a list twice as long take three times as long).
    std::vector<std::string> result;
    std::unordered_set<std::string> seenFolders;
    std::vector<std::string> found;
    for (size_t i = 0; i < lines.size() && !watch.stopped(); ++i) {
        const std::string folder(TrimPath(lines[i]));
        if (!folder.empty()) {
            found.clear();
            FindFiles(folder, found, PictureFilter, false, watch);
            if (!found.empty() && seenFolders.insert(PathKey(SplitPath(found.front()).folder)).second) {
                // Room for the folders to come if they hold as many: the list is not moved
                // again and again as it grows.
                if (result.capacity() - result.size() < found.size())
                    result.reserve(std::max(2 * result.capacity(), result.size() + found.size() * (lines.size() - i)));
                for (std::string& path : found)
                    result.push_back(std::move(path));
            }
        }
        if (onFolder)
            onFolder(int(i), folder);
    }
    return result;
}

} // namespace kalmora
