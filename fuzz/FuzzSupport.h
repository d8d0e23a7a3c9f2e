#pragma once
// Small helpers the fuzz targets share: an oracle that aborts, files made from the input
// (in memory where the reader takes any path, in a private folder where the name counts).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

namespace fuzz {

inline void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "oracle failed: %s\n", what);
        abort();
    }
}

// A file in memory holding the bytes, reached through /proc; one per slot, reused.
inline std::string memFile(int slot, std::string_view bytes)
{
    static int fds[4] = {-1, -1, -1, -1};
    if (fds[slot] < 0)
        fds[slot] = memfd_create("fuzz", 0);
    const int fd = fds[slot];
    check(fd >= 0, "memfd_create");
    check(ftruncate(fd, 0) == 0, "ftruncate");
    check(pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()), "pwrite");
    return "/proc/self/fd/" + std::to_string(fd);
}

// A private folder for the run (in memory where /dev/shm exists), removed at exit.
inline const std::string& scratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/kalmora-fuzz-XXXXXX");
        check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        return pattern;
    }();
    static const bool cleanup = [] {
        atexit([] {
            const std::string command = "rm -rf '" + folder + "'";
            (void)!system(command.c_str());
        });
        return true;
    }();
    (void)cleanup;
    return folder;
}

// Writes the bytes to name inside the scratch folder and gives the full path.
inline std::string scratchFile(const std::string& name, std::string_view bytes)
{
    const std::string path = scratchFolder() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    check(f != nullptr, "fopen scratch file");
    check(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() || bytes.empty(), "fwrite");
    fclose(f);
    return path;
}

// The PNG with every chunk's CRC made right, so mutations reach what lies behind it.
inline std::string withRightCrcs(std::string png)
{
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const uint32_t length = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        if (length > png.size() - at - 12)
            break;
        const uint32_t crc = uint32_t(crc32(0, p + 4, uInt(length + 4)));
        char* out = png.data() + at + 8 + length;
        out[0] = char(crc >> 24), out[1] = char(crc >> 16), out[2] = char(crc >> 8), out[3] = char(crc);
        at += 12 + length;
    }
    return png;
}

} // namespace fuzz
