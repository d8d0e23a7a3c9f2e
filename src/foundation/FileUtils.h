#pragma once
// File-system and shell utilities. Paths use the platform's separator.

#include "foundation/Paths.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


namespace kalmora {

// The platform's path separator ('/' on Linux).
char PathDelimiter();

// CRC-32 (as zlib's crc32) of the whole file as 8 upper-case hex digits; empty for a
// missing file. Throws std::system_error when the file exists but cannot be read.
std::string FileCRC(const std::string& path);
// Same CRC over bytes in memory, chained as zlib's crc32 (start from 0). Crc32Fast takes
// the fastest way this processor has; the others are its ways, kept callable for checks:
// zlib's table, the linked library's (ISA-L's when built with it, else zlib's), and folding
// by 512-bit carry-less multiplication (only where Crc32Folding512Available()).
uint32_t Crc32Fast(uint32_t crc, const unsigned char* data, size_t size);
uint32_t Crc32Zlib(uint32_t crc, const unsigned char* data, size_t size);
uint32_t Crc32Library(uint32_t crc, const unsigned char* data, size_t size);
bool Crc32Folding512Available();
uint32_t Crc32Folding512(uint32_t crc, const unsigned char* data, size_t size);

// The same CRC of an open file from where it stands to its end, read through one buffer
// per thread (the scan, Verify and the duplicate search checksum thousands of files in a
// row); size, when known (fstat's, else -1), saves the read that would only see the end.
// False with errno set on a read error.
bool Crc32OfOpenFile(int fd, std::int64_t size, uint32_t& crc);

// Size in bytes, -1 for a missing file; throws std::system_error when it cannot be opened.
std::int64_t FileSize(const std::string& path);

// FileCRC and FileSize from one opening of the file: {"", -1} for a missing file.
struct CrcAndSize {
    std::string crc;
    std::int64_t size = -1;
};
CrcAndSize FileCrcAndSize(const std::string& path);

std::string IncludeTrailingDelimiter(const std::string& path);
std::string MakeValidFileName(const std::string& name);
std::string ReplaceAllNoCase(const std::string& text, const std::string& oldPattern,
                             const std::string& newPattern);

// Appends the matching files of folder (or its subtree) in file-system order. A missing
// or unreadable folder yields nothing and true; a listing error (out of descriptors, an
// I/O error, a link loop in `folder` itself) returns false and leaves the list as it was
// before the call: what was there stays, nothing of this call's partial walk is added.
bool FindFiles(const std::string& folder, std::vector<std::string>& list, const std::string& filter,
               bool recurse);

// What a walk that runs as a job tells and asks on its way: each folder before it is read
// (a silent one can then be named), and whether to stop. A stopped walk ends between
// entries, keeps what it found and returns true.
struct WalkWatch {
    std::function<void(const std::string& folder)> entering;
    // After each file found, with the list so far: a long listing can hand on its first part.
    std::function<void(const std::vector<std::string>& list)> found;
    const std::atomic<bool>* stop = nullptr;
    bool stopped() const { return stop && stop->load(); }
};
bool FindFiles(const std::string& folder, std::vector<std::string>& list, const std::string& filter, bool recurse,
               const WalkWatch& watch);

// Shell folder by name; "AppData" is the per-user configuration folder. Ends with the separator.
std::string GetSpecialFolder(const std::string& name);
void ListDrives(std::vector<std::string>& list);
std::string GetCurrentUserName();
std::string GetLocalComputerName();
std::string GetWindowsDir();
std::string GetSystemDir();
std::string GetTempDir();

} // namespace kalmora
