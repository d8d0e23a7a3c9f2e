/*
 * Answers the same version queries on Windows through the system's version functions.
 * ReadVersionBlock fetches the resource as raw bytes, and the other functions hand those bytes
 * back to VerQueryValueA, so the block must reach them unchanged.
 */
#ifdef _WIN32
// The Windows route: the program file's own version resource. Not built on Linux.
#include "about/VersionResource.h"

#include <cstring>
#include <windows.h>

namespace kalmora::version {

std::optional<std::string> ReadVersionBlock(const std::string& fileName)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    // Zero covers both a file that cannot be read and one without a version resource.
    if (size == 0)
        return std::nullopt;
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(fileName.c_str(), handle, size, block.data()))
        return std::nullopt;
    return block;
}

namespace {
// On success value points into the block itself, which is why the callers copy what they need
// before returning.
bool query(const std::string& block, const char* path, void*& value, UINT& length)
{
    return VerQueryValueA(block.data(), path, &value, &length) && value != nullptr;
}
} // namespace

std::optional<FixedFileInfo> QueryFixedFileInfo(const std::string& block)
{
    void* value;
    UINT length;
    if (!query(block, "\\", value, length) || length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    return FixedFileInfo{info->dwFileVersionMS, info->dwFileVersionLS};
}

std::optional<std::vector<uint32_t>> QueryTranslations(const std::string& block)
{
    void* value;
    UINT length;
    if (!query(block, "\\VarFileInfo\\Translation", value, length))
        return std::nullopt;
    // The length is in bytes: 8 bytes make two entries, and a remainder under 4 bytes is dropped.
    // Copying with memcpy needs no alignment of the source.
    std::vector<uint32_t> table(length / 4);
    std::memcpy(table.data(), value, table.size() * 4);
    return table;
}

std::optional<std::string> QueryValue(const std::string& block, std::string_view path)
{
    void* value;
    UINT length;
    // A string_view need not end in a zero, which the system call requires, so the path is copied
    // first.
    if (!query(block, std::string(path).c_str(), value, length))
        return std::nullopt;
    // Stops at the first zero, keeping a terminator counted in length out of the result.
    return std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
}

} // namespace kalmora::version
#endif
