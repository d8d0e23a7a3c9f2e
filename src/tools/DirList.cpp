#include "tools/DirList.h"

#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"
#include "pictures/FileTypes.h"
#include "tags/TagRegistry.h"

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
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    std::vector<std::string> found;
    for (size_t i = 0; i < lines.size() && !watch.stopped(); ++i) {
        const std::string folder(TrimPath(lines[i]));
        if (!folder.empty()) {
            found.clear();
            FindFiles(folder, found, PictureFilter, false, watch);
            for (std::string& path : found)
                if (seen.insert(PathKey(path)).second)
                    result.push_back(std::move(path));
        }
        if (onFolder)
            onFolder(int(i), folder);
    }
    return result;
}

} // namespace kalmora
