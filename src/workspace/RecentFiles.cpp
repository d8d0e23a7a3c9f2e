/*
 * Maintains a recent-files list directly in a vector the caller owns: the constructor keeps a
 * reference, so the vector must outlive the object, and add replaces its contents.
 */
#include "workspace/RecentFiles.h"

#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"

#include <algorithm>
#include <filesystem>

namespace kalmora {

RecentFiles::RecentFiles(std::vector<std::string>& entries, Exists exists)
    : entries_(entries), exists_(std::move(exists))
{
    if (!exists_)
        exists_ = [](const std::string& p) {
            // With an error_code the check cannot throw for a file system error; such an entry
            // counts as vanished and is dropped.
            std::error_code ec;
            return !p.empty() && std::filesystem::exists(p, ec);
        };
}

void RecentFiles::add(const std::string& path)
{
    std::vector<std::string> kept;
    for (const std::string& p : entries_)
        if (exists_(p))
            kept.push_back(p);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    // The append comes after the sort, so a new path stays last until the next add sorts it in.
    if (std::none_of(kept.begin(), kept.end(), [&](const std::string& p) { return SamePath(p, path); }))
        kept.push_back(path);
    entries_ = std::move(kept);
}

std::string RecentFiles::caption(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string out;
    for (const char c : name) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

} // namespace kalmora
