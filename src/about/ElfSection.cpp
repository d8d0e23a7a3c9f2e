/*
 * Finds one section by name in an ELF file with positioned reads, so the file is never loaded
 * whole. ReadElfSection settles word size and byte order from the first 16 bytes, then reads the
 * file header, the section name table and the section headers in turn. The name table has to come
 * before the search, because a section header holds only an offset into it. Reads go through
 * ReadOnlyFile, which checks them against the size taken at open, and a failed read ends the
 * look-up with no result.
 */
#include "about/ElfSection.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalmora {
namespace {

// Owns one descriptor for its lifetime. A failed open and a file that is not regular end alike,
// with fd_ at -1, which ok() reports.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
    {
        // Non-blocking, so that a FIFO given as the file cannot hang the open.
        do
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        while (fd_ < 0 && errno == EINTR);
        // fstat asks about the descriptor already open, not the path, so the file checked is the
        // one that is read.
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
            size_ = uint64_t(st.st_size);
        else
            close();
    }
    ~ReadOnlyFile() { close(); }
    // A copy would close the same descriptor a second time.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    uint64_t size() const { return size_; }
    // Exactly n bytes at offset, or false.
    bool read(uint64_t offset, size_t n, void* into) const
    {
        // Written as a subtraction because offset + n could wrap. With size_ 100, offset 90 and n
        // 20, 20 > 10 refuses the read.
        if (offset > size_ || n > size_ - offset)
            return false;
        auto* p = static_cast<char*>(into);
        while (n > 0) {
            const ssize_t r = ::pread(fd_, p, n, off_t(offset));
            if (r < 0 && errno == EINTR)
                continue;
            // Zero means the file became shorter after its size was taken; going on would loop
            // forever.
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
            offset += uint64_t(r);
        }
        return true;
    }

private:
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Little- or big-endian fields of the file's own byte order.
struct Decoder {
    bool big = false;
    // Collects bytes from the least significant up. The bytes 01 02 give 0x0102 when big is set
    // and 0x0201 when it is not.
    uint64_t get(const unsigned char* p, int bytes) const
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(p[big ? bytes - 1 - i : i]) << (8 * i);
        return v;
    }
};

struct SectionHeader {
    uint32_t name = 0;
    uint32_t type = 0;
    uint32_t link = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

constexpr uint32_t kNoBits = 8;           // SHT_NOBITS: no bytes in the file
constexpr uint16_t kExtendedIndex = 0xFFFF;  // SHN_XINDEX

} // namespace

std::optional<std::string> ReadElfSection(const std::string& fileName, std::string_view section, size_t maxSize)
{
    const ReadOnlyFile file(fileName);
    // Large enough for the 64-byte header of the wide form; the second read fills it again from
    // offset 0.
    unsigned char ident[64] = {};
    if (!file.ok() || !file.read(0, 16, ident) || std::memcmp(ident, "\x7F" "ELF", 4) != 0)
        return std::nullopt;
    const bool wide = ident[4] == 2;
    if ((ident[4] != 1 && !wide) || (ident[5] != 1 && ident[5] != 2))
        return std::nullopt;
    Decoder d{ident[5] == 2};
    if (!file.read(0, wide ? 64 : 52, ident))
        return std::nullopt;

    // Field positions differ between the two forms because addresses and offsets take 8 bytes in
    // one and 4 in the other.
    const uint64_t shoff = wide ? d.get(ident + 0x28, 8) : d.get(ident + 0x20, 4);
    const size_t shentsize = size_t(d.get(ident + (wide ? 0x3A : 0x2E), 2));
    uint64_t shnum = d.get(ident + (wide ? 0x3C : 0x30), 2);
    uint64_t shstrndx = d.get(ident + (wide ? 0x3E : 0x32), 2);
    // Entries may be longer than this, and the table is stepped by shentsize. Shorter ones would
    // let the field reads below run past the entry buffer.
    const size_t minEntry = wide ? 64 : 40;
    if (shoff == 0 || shentsize < minEntry)
        return std::nullopt;

    std::vector<unsigned char> entry(shentsize);
    // Holds shnum by reference, so the range check follows the real count once section 0 has
    // supplied it. Index 0 is let through while shnum is still 0, since that entry is where the
    // count is found.
    const auto header = [&](uint64_t index, SectionHeader& h) {
        if (index >= shnum && !(index == 0 && shnum == 0))
            return false;
        if (!file.read(shoff + index * shentsize, shentsize, entry.data()))
            return false;
        const unsigned char* e = entry.data();
        h.name = uint32_t(d.get(e, 4));
        h.type = uint32_t(d.get(e + 4, 4));
        h.offset = wide ? d.get(e + 0x18, 8) : d.get(e + 0x10, 4);
        h.size = wide ? d.get(e + 0x20, 8) : d.get(e + 0x14, 4);
        h.link = uint32_t(d.get(e + (wide ? 0x28 : 0x18), 4));
        return true;
    };
    // Many sections: the real count and string-table index sit in section 0.
    if (shnum == 0 || shstrndx == kExtendedIndex) {
        SectionHeader first;
        if (!header(0, first))
            return std::nullopt;
        if (shnum == 0)
            shnum = first.size;
        if (shstrndx == kExtendedIndex)
            shstrndx = first.link;
    }
    // The header table must lie inside the file; this also bounds the loop below.
    if (shnum == 0 || shnum > file.size() / shentsize || shstrndx >= shnum)
        return std::nullopt;

    SectionHeader names;
    // The size comes from the file, so it is capped at 64 MiB before memory is taken for it.
    if (!header(shstrndx, names) || names.type == kNoBits || names.size > (uint64_t(64) << 20))
        return std::nullopt;
    std::string table(size_t(names.size), '\0');
    if (!file.read(names.offset, table.size(), table.data()))
        return std::nullopt;

    // Entry 0 is the reserved null section, so the search starts at 1.
    for (uint64_t i = 1; i < shnum; ++i) {
        SectionHeader h;
        if (!header(i, h))
            return std::nullopt;
        // A name offset outside the table skips just this entry; an unreadable header above gives
        // up altogether.
        if (h.name >= table.size())
            continue;
        const char* name = table.data() + h.name;
        // strnlen stops at the table's end if the last name has no terminating zero.
        if (std::string_view(name, strnlen(name, table.size() - h.name)) != section)
            continue;
        // The first section of that name decides: if it has no bytes in the file or is too large,
        // no later one is tried.
        if (h.type == kNoBits || h.size > maxSize)
            return std::nullopt;
        std::string bytes(size_t(h.size), '\0');
        if (!file.read(h.offset, bytes.size(), bytes.data()))
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

} // namespace kalmora
