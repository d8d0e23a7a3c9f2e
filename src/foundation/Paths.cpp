#include "foundation/Paths.h"

#include <filesystem>
#include <sys/stat.h>

namespace kalmora {

PathParts SplitPath(std::string_view path)
{
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.rfind('/');
#endif
    if (slash == std::string_view::npos)
        return {std::string(), std::string(path)};
    return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string AbsolutePath(std::string_view path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    if (ec)
        full = fs::path(path);
    std::string out = full.lexically_normal().string();
    while (out.size() > 1 && out.back() == char(fs::path::preferred_separator))
        out.pop_back();
    return out;
}

} // namespace kalmora
