#pragma once
// Whole files as bytes, for tests that compare what was written exactly.

#include <fstream>
#include <sstream>
#include <string>

namespace kalmora::test {

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace kalmora::test
