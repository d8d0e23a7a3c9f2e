#pragma once
// Files for tests: a temporary folder with files in it, the bytes of a file and CR LF text.

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace kalmora::test {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines joined with CR LF, each line ended.
inline std::string crlf(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string& l : lines)
        out.append(l).append("\r\n");
    return out;
}

class TempFolder {
public:
    TempFolder() { root_ = std::filesystem::path(dir_.path().toStdString()); }
    std::string path(const std::string& relative = {}) const
    {
        return relative.empty() ? root_.string() + "/" : (root_ / relative).string();
    }
    // Creates the file (and its folders) holding content.
    std::string write(const std::string& relative, const std::string& content = "picture")
    {
        const std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

private:
    QTemporaryDir dir_;
    std::filesystem::path root_;
};

} // namespace kalmora::test
