// FileCRC and FileSize: the checksum and size of a whole file. Kept apart from the
// rest of the utilities so the CRC benchmark can build it without the GUI toolkit.

#include "foundation/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#define KALMORA_POSIX_FILES 1
#include "foundation/FileDescriptor.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#endif

namespace kalmora {

namespace {

// Beyond this a file is read as a stream (the kernel may read ahead further).
constexpr size_t kMaxBlock = size_t(1) << 20;

[[noreturn]] void throwErrno(int error, const std::string& path)
{
    throw std::system_error(error, std::generic_category(), path);
}

#ifdef KALMORA_POSIX_FILES

// The regular file at `path`, opened without blocking; empty when it does not exist,
// throws when it exists but cannot be opened or is no regular file.
UniqueFd openExisting(const std::string& path, struct stat& info)
{
    Result<UniqueFd> file = OpenRegularFileForReading(path, &info);
    if (!file && !IsMissingFileError(file.outcome().errorNumber()))
        throwErrno(file.outcome().errorNumber(), path);
    return file ? std::move(file.value()) : UniqueFd();
}

#endif

} // namespace

static std::string crcText(uint32_t crc)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", unsigned(crc));
    return std::string(hex, 8);
}

#ifdef KALMORA_POSIX_FILES

bool Crc32OfOpenFile(int fd, std::int64_t size, uint32_t& crc)
{
    // A picture is read in one call: system calls cost more than the copy they save on
    // a virtual machine. Reads ask for one byte more than the known size, so a short
    // read there is the end of the file and no further call is needed to see it.
    thread_local const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kMaxBlock);
    crc = 0;
    std::int64_t done = 0;
    for (;;) {
        size_t ask = kMaxBlock;
        if (size >= 0 && size - done < std::int64_t(kMaxBlock))
            ask = size_t(std::max<std::int64_t>(size - done, 0)) + 1;
        const ssize_t got = ::read(fd, buffer.get(), ask);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        crc = Crc32Fast(crc, buffer.get(), size_t(got));
        done += got;
        if (size_t(got) < ask && done == size)
            return true;
    }
}

CrcAndSize FileCrcAndSize(const std::string& path)
{
    struct stat info {};
    const UniqueFd file = openExisting(path, info);
    if (!file)
        return {};
#ifdef POSIX_FADV_SEQUENTIAL
    if (info.st_size > std::int64_t(kMaxBlock))
        ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    uint32_t crc = 0;
    if (!Crc32OfOpenFile(file.get(), std::int64_t(info.st_size), crc))
        throwErrno(errno, path);
    return {crcText(crc), std::int64_t(info.st_size)};
}

std::string FileCRC(const std::string& path)
{
    return FileCrcAndSize(path).crc;
}

std::int64_t FileSize(const std::string& path)
{
    struct stat info {};
    if (!openExisting(path, info))
        return -1;
    return std::int64_t(info.st_size);
}

#else // the portable way, without the page-cache hints

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::unique_ptr<std::FILE, FileCloser> openExisting(const std::string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        return nullptr;
    if (!std::filesystem::is_regular_file(status))
        throwErrno(std::filesystem::is_directory(status) ? EISDIR : EINVAL, path);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throwErrno(errno, path);
    return file;
}
} // namespace

std::string FileCRC(const std::string& path)
{
    const auto file = openExisting(path);
    if (!file)
        return {};
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kMaxBlock);
    uint32_t crc = 0;
    for (size_t got; (got = std::fread(buffer.get(), 1, kMaxBlock, file.get())) > 0;)
        crc = Crc32Fast(crc, buffer.get(), got);
    if (std::ferror(file.get()))
        throwErrno(EIO, path);
    return crcText(crc);
}

std::int64_t FileSize(const std::string& path)
{
    if (!openExisting(path))
        return -1;
    return std::int64_t(std::filesystem::file_size(path));
}

CrcAndSize FileCrcAndSize(const std::string& path)
{
    std::string crc = FileCRC(path);
    return {std::move(crc), FileSize(path)};
}

#endif

} // namespace kalmora
