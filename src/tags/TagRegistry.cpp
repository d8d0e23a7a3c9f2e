#include "tags/TagRegistry.h"

#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"

namespace kalmora {

namespace {

std::string joinNames(const std::vector<std::string>& names, const std::vector<int>& indexes)
{
    std::string text;
    for (size_t k = 0; k < indexes.size(); ++k) {
        if (k > 0)
            text += ',';
        text += names[size_t(indexes[k])];
    }
    return text;
}

} // namespace

std::string TagRegistryFile()
{
    return IncludeTrailingDelimiter(GetSpecialFolder("AppData")) + "Kalmora/TagRegistry.cfg";
}

std::string_view TrimPath(std::string_view path)
{
    size_t b = 0, e = path.size();
    while (b < e && static_cast<unsigned char>(path[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(path[e - 1]) <= ' ')
        --e;
    return path.substr(b, e - b);
}

TagLookup::TagLookup(TBigIniFile& store, const std::vector<std::string>& registry) : names_(registry)
{
    std::vector<std::string> members;
    for (size_t t = 0; t < registry.size(); ++t) {
        members.clear();
        store.ReadList(TagSection(registry[t]), members, "");
        for (const std::string& m : members) {
            std::vector<int>& tags = byPath_[PathKey(m)];
            // Registry order is ascending t; a path listed twice in one tag counts once.
            if (tags.empty() || tags.back() != int(t))
                tags.push_back(int(t));
        }
    }
}

std::string TagLookup::TagsOfFile(std::string_view path) const
{
    const auto it = byPath_.find(PathKey(TrimPath(path)));
    return it == byPath_.end() ? std::string() : joinNames(names_, it->second);
}

std::string TagsOfFile(TBigIniFile& store, const std::vector<std::string>& registry, std::string_view path)
{
    const std::string_view wanted = TrimPath(path);
    std::string text;
    std::vector<std::string> members;
    for (const std::string& tag : registry) {
        members.clear();
        store.ReadList(TagSection(tag), members, "");
        for (const std::string& m : members)
            if (SamePath(m, wanted)) {
                text += tag;
                text += ',';
                break;
            }
    }
    if (!text.empty() && text.back() == ',')
        text.pop_back();
    return text;
}

} // namespace kalmora
