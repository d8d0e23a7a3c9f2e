#pragma once
// Shared fixtures of the collection tests: a temporary folder, files in it and a fixed
// user and clock.

#include "collection/CollectionFile.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace kalmora::test {

inline CollectionEnvironment fixedEnvironment()
{
    CollectionEnvironment env = CollectionEnvironment::system();
    env.userName = [] { return std::string("user1"); };
    env.dateText = [] { return std::string("14/12/2023"); };
    env.timeText = [] { return std::string("10:16:40"); };
    return env;
}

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
