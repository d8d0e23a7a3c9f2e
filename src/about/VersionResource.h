#pragma once
// The version block a program file carries, and the three look-ups TVersionInfo makes
// in it. On Linux the block is text in the ELF section ".kalmora_version":
//
//   KalmoraVersionInfo 1
//   \=1.1.1.80                                  fixed file version, four 16-bit parts
//   \VarFileInfo\Translation=0409 04E4          language and code page pairs, by ","
//   \StringFileInfo\040904E4\ProductVersion=0.1.0
//
// One "path=value" a line; the paths are the ones the Windows version functions take.
// The Windows route (GetFileVersionInfo*, VerQueryValue) sits behind the same functions
// in VersionResourceWin.cpp and is built only there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora::version {

inline constexpr const char* kSectionName = ".kalmora_version";
inline constexpr const char* kBlockMagic = "KalmoraVersionInfo 1\n";

struct FixedFileInfo {
    uint32_t fileVersionMS = 0;  // high and low words: major, minor
    uint32_t fileVersionLS = 0;  // build, release
};

// The file's version block; none when it carries none.
std::optional<std::string> ReadVersionBlock(const std::string& fileName);
// The fixed information at the root path "\".
std::optional<FixedFileInfo> QueryFixedFileInfo(const std::string& block);
// "\VarFileInfo\Translation": each entry a 16-bit language (low half) followed by a
// 16-bit code page (high half), as the 32-bit words of the Windows table read.
std::optional<std::vector<uint32_t>> QueryTranslations(const std::string& block);
// The value at path, e.g. "\StringFileInfo\040904E4\Comments".
std::optional<std::string> QueryValue(const std::string& block, std::string_view path);

} // namespace kalmora::version
